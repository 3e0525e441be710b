#include "platform/linux/serial_line_users.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace zeltra::linux_host {

namespace {

// The inode of the initial PID namespace, fixed by the kernel
// (PROC_PID_INIT_INO): any other is a namespace that sees only its own
// processes, even where a /proc of its own makes the view look whole.
constexpr ino_t kInitialPidNamespace = 0xEFFFFFFC;

// /dev/tty and /dev/console: what they stand for is decided when opened.
const dev_t kControllingTerminal = makedev(5, 0);
const dev_t kConsoleDevice = makedev(5, 1);

// The flag of a kernel thread in field 9 of /proc/PID/stat (PF_KTHREAD).
constexpr unsigned long kKernelThreadFlag = 0x00200000;

// What /proc/PID/stat tells of a process.
struct ProcessStatus {
  dev_t terminal;  // its controlling terminal, 0 for none
  bool kernelThread;
};

// The process or thread has ended since its directory was listed.
bool isGone(int error) {
  return error == ENOENT || error == ESRCH;
}

std::string commandOf(const SystemFiles& files, const std::string& pid) {
  return files.firstLine("/proc/" + pid + "/comm").value_or("?");
}

// Fields 3 onwards of /proc/PID/stat follow the command name in parentheses,
// which may itself hold blanks and parentheses: they start after the last
// ')'. Nothing when the text is not of that format.
std::optional<ProcessStatus> parseProcessStatus(std::string_view text) {
  size_t close = text.rfind(')');
  if (close == std::string_view::npos)
    return std::nullopt;
  std::vector<std::string_view> fields;
  for (size_t at = close + 1; at < text.size();) {
    size_t end = std::min(text.find(' ', at), text.size());
    if (end > at)
      fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // fields[0] is field 3, the state: tty_nr is field 7, the flags field 9.
  // tty_nr is a 32-bit number printed as a signed one.
  constexpr size_t kTerminal = 7 - 3;
  constexpr size_t kFlags = 9 - 3;
  unsigned long flags = 0;
  unsigned long magnitude = 0;
  if (fields.size() <= kFlags || !parseNumber(fields[kFlags], 10, flags))
    return std::nullopt;
  std::string_view terminal = fields[kTerminal];
  bool negative = !terminal.empty() && terminal.front() == '-';
  if (!parseNumber(terminal.substr(negative ? 1 : 0), 10, magnitude))
    return std::nullopt;
  uint32_t number = static_cast<uint32_t>(magnitude);
  return ProcessStatus{controllingTerminalDevice(negative ? 0u - number : number),
                       (flags & kKernelThreadFlag) != 0};
}

// One process being scanned: what it holds, and whether all of it was seen.
class ProcessLook {
 public:
  ProcessLook(const SystemFiles& files, const std::vector<SerialLine>& lines,
              const std::vector<unsigned>& consoleLines, std::string name, pid_t pid)
      : files_(files),
        lines_(lines),
        consoleLines_(consoleLines),
        name_(std::move(name)),
        pid_(pid) {}

  // Looks at every open file of every thread; false when some could not be.
  bool scanFiles(dev_t terminal, ProcessScan& scan) {
    std::string tasks = "/proc/" + name_ + "/task";
    std::optional<std::vector<std::string>> threads = files_.list(tasks);
    if (!threads)
      return isGone(errno);
    bool seen = true;
    for (const std::string& thread : *threads) {
      std::string fdDir = tasks + "/" + thread + "/fd";
      std::optional<std::vector<std::string>> fds = files_.list(fdDir);
      if (!fds) {
        seen = seen && isGone(errno);
        continue;
      }
      for (const std::string& fd : *fds) {
        std::string entry = fdDir + "/" + fd;
        // status() follows the link to the open file itself, whatever its name.
        std::optional<struct stat> file = files_.status(entry);
        if (!file) {
          seen = seen && isGone(errno);
          continue;
        }
        if (S_ISCHR(file->st_mode))
          noteDevice(file->st_rdev, terminal, entry, scan);
      }
    }
    return seen;
  }

  // A controlling terminal held with no file open on it.
  void noteTerminal(dev_t terminal, ProcessScan& scan) {
    for (const SerialLine& line : lines_) {
      if (terminal != 0 && line.device == terminal)
        addHolder(line.line, "", scan);
    }
  }

  LineUser user(const std::string& opened) {
    if (command_.empty())
      command_ = commandOf(files_, name_);
    return {LineUser::Kind::Process, pid_, command_, opened, {}};
  }

 private:
  void noteDevice(dev_t device, dev_t terminal, const std::string& entry, ProcessScan& scan) {
    if (device == kControllingTerminal)
      device = terminal;
    for (const SerialLine& line : lines_) {
      bool console =
          device == kConsoleDevice &&
          std::find(consoleLines_.begin(), consoleLines_.end(), line.line) != consoleLines_.end();
      if (console || (device != 0 && device == line.device))
        addHolder(line.line, files_.linkTarget(entry), scan);
    }
  }

  // Counts the process once per line, by the first name found for it.
  void addHolder(unsigned line, const std::string& opened, ProcessScan& scan) {
    for (const ProcessScan::Holder& holder : scan.holders) {
      if (holder.line == line && holder.user.pid == pid_)
        return;
    }
    scan.holders.push_back({line, user(opened)});
  }

  const SystemFiles& files_;
  const std::vector<SerialLine>& lines_;
  const std::vector<unsigned>& consoleLines_;
  const std::string name_;  // the process's directory in /proc
  const pid_t pid_;
  std::string command_;
};

void checkPidNamespace(const SystemFiles& files, ProcessScan& scan) {
  std::optional<struct stat> space = files.status("/proc/self/ns/pid");
  if (space && space->st_ino != kInitialPidNamespace) {
    scan.blind.push_back(
        "this program runs in a PID namespace of its own (a container), which shows only "
        "part of the processes");
  } else if (!space && errno != ENOENT) {
    // No such file: a kernel without PID namespaces, where every process is in sight.
    scan.blind.push_back(
        "/proc/self/ns/pid cannot be looked at, so it is not known whether "
        "every process is in sight");
  }
}

}  // namespace

bool kgdbocUses(std::string_view parameter, const std::string& lineName) {
  while (!parameter.empty() && (parameter.back() == '\n' || parameter.back() == ' '))
    parameter.remove_suffix(1);
  while (!parameter.empty()) {
    size_t comma = parameter.find(',');
    if (parameter.substr(0, comma) == lineName)
      return true;
    parameter = comma == std::string_view::npos ? std::string_view() : parameter.substr(comma + 1);
  }
  return false;
}

dev_t controllingTerminalDevice(unsigned long ttyNumber) {
  unsigned major = static_cast<unsigned>((ttyNumber >> 8) & 0xFFF);
  unsigned minor = static_cast<unsigned>((ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00));
  return ttyNumber == 0 ? 0 : makedev(major, minor);
}

ProcessScan scanProcesses(const SystemFiles& files, const std::vector<SerialLine>& lines,
                          const std::vector<unsigned>& consoleLines) {
  ProcessScan scan;
  if (lines.empty())
    return scan;
  checkPidNamespace(files, scan);
  std::optional<std::vector<std::string>> entries = files.list("/proc");
  if (!entries) {
    scan.blind.push_back("the processes cannot be listed (is /proc mounted?)");
    return scan;
  }
  for (const std::string& name : *entries) {
    unsigned pid = 0;
    if (!parseNumber(name, 10, pid))
      continue;
    ProcessLook look(files, lines, consoleLines, name, static_cast<pid_t>(pid));
    std::optional<std::string> text = files.firstLine("/proc/" + name + "/stat");
    if (!text && isGone(errno))
      continue;
    std::optional<ProcessStatus> status = text ? parseProcessStatus(*text) : std::nullopt;
    if (!status) {
      scan.unseen.push_back(look.user(""));
      continue;
    }
    // A kernel thread holds no files and has no terminal.
    if (status->kernelThread)
      continue;
    if (!look.scanFiles(status->terminal, scan))
      scan.unseen.push_back(look.user(""));
    look.noteTerminal(status->terminal, scan);
  }
  return scan;
}

std::vector<unsigned> consoleLines(const KernelConsoles& consoles,
                                   const std::vector<SerialLine>& lines) {
  bool anyPreferred = false;
  for (const ConsoleEntry& entry : consoles.registered)
    anyPreferred = anyPreferred || entry.preferred;
  std::vector<unsigned> found;
  for (const SerialLine& line : lines) {
    bool console = false;
    for (const ConsoleEntry& entry : consoles.registered) {
      bool isLine = entry.device == line.device || entry.name == line.name();
      console = console || (isLine && (entry.preferred || !anyPreferred));
    }
    for (const BootConsole& named : consoles.named)
      console =
          console || (!anyPreferred && (named.line == line.name() || named.base == line.base));
    if (console)
      found.push_back(line.line);
  }
  return found;
}

std::vector<LineUser> usersOf(const SystemFiles& files, const KernelConsoles& consoles,
                              const SerialLine& line, const ProcessScan& scan) {
  std::vector<LineUser> users;
  auto addConsole = [&users](const std::string& parameter) {
    for (const LineUser& user : users) {
      if (user.kind == LineUser::Kind::Console &&
          (user.parameter == parameter ||
           (user.parameter.rfind("console=", 0) == 0 && parameter.rfind("console=", 0) == 0))) {
        return;
      }
    }
    users.push_back({LineUser::Kind::Console, 0, {}, {}, parameter});
  };
  for (const ConsoleEntry& console : consoles.registered) {
    if (console.device == line.device || console.name == line.name())
      addConsole("console=" + line.name());
  }
  for (const BootConsole& named : consoles.named) {
    if (named.line == line.name() || named.base == line.base)
      addConsole(named.parameter);
  }
  if (auto parameter = files.read("/sys/module/kgdboc/parameters/kgdboc")) {
    if (kgdbocUses(*parameter, line.name()))
      users.push_back({LineUser::Kind::Debugger, 0, {}, {}, "kgdboc=" + line.name()});
  }
  for (const ProcessScan::Holder& holder : scan.holders) {
    if (holder.line == line.line)
      users.push_back(holder.user);
  }
  return users;
}

}  // namespace zeltra::linux_host
