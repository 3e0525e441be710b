// Who is using a ttyS line: the kernel console (/proc/consoles and the
// consoles the command line names), the kernel debugger's serial link (the
// kgdboc module parameter), and every process that holds the line:
//   - with a file open on its device number in any of its threads
//     (/proc/PID/task/TID/fd: a thread keeps its files when the process's
//     first thread has ended, whose own fd list is then empty), whatever the
//     name it opened it by (/dev/ttyS0, a link such as /dev/modem, a copy
//     made by mknod);
//   - through /dev/tty (5:0), which stands for the process's controlling
//     terminal, or /dev/console (5:1), which stands for the preferred console;
//   - as its controlling terminal (tty_nr in /proc/PID/stat), even with no
//     file open on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/kernel_consoles.h"
#include "platform/linux/kernel_serial_lines.h"
#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

struct LineUser {
  enum class Kind { Console, Debugger, Process };
  Kind kind;
  pid_t pid;            // Process only
  std::string command;  // Process only: its name, from /proc/PID/comm
  // Process only: the name it opened the line by, or "" when it has the line
  // only as its controlling terminal.
  std::string opened;
  // Console and Debugger: what makes it one, as a kernel parameter
  // ("console=ttyS0", "kgdboc=ttyS1").
  std::string parameter;
};

// True when the kgdboc parameter ("ttyS0,115200", "kms,kbd,ttyS1") names
// the line.
bool kgdbocUses(std::string_view parameter, const std::string& lineName);

// The device number of a controlling terminal as /proc/PID/stat shows it
// (tty_nr, field 7: the minor's low byte in bits 0-7, the major in bits
// 8-19, the rest of the minor above).
dev_t controllingTerminalDevice(unsigned long ttyNumber);

// Processes that hold one of the lines, and what kept some from being seen.
struct ProcessScan {
  struct Holder {
    unsigned line;
    LineUser user;
  };
  std::vector<Holder> holders;
  // Processes some of whose open files could not be looked at (kind
  // Process, `opened` empty); kernel threads, which hold no files, are not
  // looked at.
  std::vector<LineUser> unseen;
  // What hides processes as a whole (/proc not listed, a PID namespace of
  // its own), each a sentence.
  std::vector<std::string> blind;
};

// Scans every process for the `lines`; an open /dev/console counts for
// those of them in `consoleLines` (line numbers).
ProcessScan scanProcesses(const SystemFiles& files, const std::vector<SerialLine>& lines,
                          const std::vector<unsigned>& consoleLines);

// The line numbers of `lines` that /dev/console opens: the preferred
// registered console, or, when none is known, every console of them.
std::vector<unsigned> consoleLines(const KernelConsoles& consoles,
                                   const std::vector<SerialLine>& lines);

// Everything that uses `line`: consoles, debugger and the holders in `scan`.
std::vector<LineUser> usersOf(const SystemFiles& files, const KernelConsoles& consoles,
                              const SerialLine& line, const ProcessScan& scan);

}  // namespace zeltra::linux_host
