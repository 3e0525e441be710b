// Who is using a ttyS line: the kernel console (/proc/consoles), the kernel
// debugger's serial link (the kgdboc module parameter), and every process
// that has a file open on the line's device number, whatever the name it
// opened it by (/dev/ttyS0, a link such as /dev/modem, a copy made by mknod).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/kernel_serial_lines.h"
#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

struct LineUser {
  enum class Kind { Console, Debugger, Process };
  Kind kind;
  pid_t pid;            // Process only
  std::string command;  // Process only: its name, from /proc/PID/comm
  std::string opened;   // Process only: the name it opened the line by
};

// The console names and device numbers of /proc/consoles, one line each:
//   ttyS0                -W- (EC p a)    4:64
struct ConsoleEntry {
  std::string name;
  dev_t device;
};
std::vector<ConsoleEntry> parseConsoles(std::string_view text);

// True when the kgdboc parameter ("ttyS0,115200", "kms,kbd,ttyS1") names
// the line.
bool kgdbocUses(std::string_view parameter, const std::string& lineName);

// Processes that hold a file on one of the lines, found by scanning
// /proc/*/fd, and the processes whose open files could not be seen.
struct ProcessScan {
  struct Holder {
    unsigned line;
    LineUser user;
  };
  std::vector<Holder> holders;
  std::vector<LineUser> unseen;  // kind Process, `opened` empty
};
ProcessScan scanProcesses(const SystemFiles& files, const std::vector<SerialLine>& lines);

// Everything that uses `line`: console, debugger and the holders in `scan`.
std::vector<LineUser> usersOf(const SystemFiles& files, const SerialLine& line,
                              const ProcessScan& scan);

}  // namespace zeltra::linux_host
