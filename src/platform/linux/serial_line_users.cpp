#include "platform/linux/serial_line_users.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace zeltra::linux_host {

namespace {

std::string commandOf(const SystemFiles& files, const std::string& pid) {
  return files.firstLine("/proc/" + pid + "/comm").value_or("?");
}

std::string linkTarget(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

}  // namespace

std::vector<ConsoleEntry> parseConsoles(std::string_view text) {
  std::vector<ConsoleEntry> consoles;
  while (!text.empty()) {
    std::string_view row = takeLine(text);
    size_t nameEnd = row.find(' ');
    size_t numbers = row.find_last_of(' ');
    size_t colon = row.rfind(':');
    if (nameEnd == 0 || nameEnd == std::string_view::npos || colon == std::string_view::npos ||
        colon < numbers) {
      continue;
    }
    unsigned major = 0;
    unsigned minor = 0;
    if (!parseNumber(row.substr(numbers + 1, colon - numbers - 1), 10, major) ||
        !parseNumber(row.substr(colon + 1), 10, minor)) {
      continue;
    }
    consoles.push_back({std::string(row.substr(0, nameEnd)), makedev(major, minor)});
  }
  return consoles;
}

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

ProcessScan scanProcesses(const SystemFiles& files, const std::vector<SerialLine>& lines) {
  ProcessScan scan;
  if (lines.empty())
    return scan;
  for (const std::string& name : files.list("/proc").value_or(std::vector<std::string>{})) {
    unsigned pid = 0;
    if (!parseNumber(name, 10, pid))
      continue;
    std::string fdDir = "/proc/" + name + "/fd";
    std::optional<std::vector<std::string>> fds = files.list(fdDir);
    if (!fds) {
      // A process that has just ended is gone; one whose descriptors may not
      // be looked at is a blind spot.
      if (errno == EACCES || errno == EPERM)
        scan.unseen.push_back(
            {LineUser::Kind::Process, static_cast<pid_t>(pid), commandOf(files, name), {}});
      continue;
    }
    for (const std::string& fd : *fds) {
      std::string entry = files.path(fdDir + "/" + fd);
      struct stat status;
      // stat follows the link to the open file itself, whatever its name.
      if (stat(entry.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        continue;
      for (const SerialLine& line : lines) {
        if (status.st_rdev != line.device)
          continue;
        bool known = false;
        for (const ProcessScan::Holder& holder : scan.holders)
          known = known || (holder.line == line.line && holder.user.pid == static_cast<pid_t>(pid));
        if (!known) {
          scan.holders.push_back({line.line,
                                  {LineUser::Kind::Process, static_cast<pid_t>(pid),
                                   commandOf(files, name), linkTarget(entry)}});
        }
      }
    }
  }
  return scan;
}

std::vector<LineUser> usersOf(const SystemFiles& files, const SerialLine& line,
                              const ProcessScan& scan) {
  std::vector<LineUser> users;
  if (auto text = files.read("/proc/consoles")) {
    for (const ConsoleEntry& console : parseConsoles(*text)) {
      if (console.device == line.device || console.name == line.name()) {
        users.push_back({LineUser::Kind::Console, 0, {}, {}});
        break;
      }
    }
  }
  if (auto parameter = files.read("/sys/module/kgdboc/parameters/kgdboc")) {
    if (kgdbocUses(*parameter, line.name()))
      users.push_back({LineUser::Kind::Debugger, 0, {}, {}});
  }
  for (const ProcessScan::Holder& holder : scan.holders) {
    if (holder.line == line.line)
      users.push_back(holder.user);
  }
  return users;
}

}  // namespace zeltra::linux_host
