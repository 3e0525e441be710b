// The kernel's /proc and /sys files, read under a root folder: "/" on a live
// system, a fixture tree in the tests. A test may stand in for what a fixture
// cannot show (a refused look at another process's file, a namespace's
// inode) by overriding read(), list() and status().
#pragma once

#include <sys/stat.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeltra::linux_host {

class SystemFiles {
 public:
  // Files are looked up under `root`; "/" or "" is the live system.
  explicit SystemFiles(std::string root);
  virtual ~SystemFiles() = default;
  SystemFiles(const SystemFiles&) = default;
  SystemFiles& operator=(const SystemFiles&) = default;

  // The path of a system file ("/proc/ioports") under the root.
  std::string path(const std::string& systemPath) const;

  // The whole text of a file; nothing when it cannot be opened or read, with
  // errno telling why.
  virtual std::optional<std::string> read(const std::string& systemPath) const;

  // The first line of a file without its line end; nothing when unreadable.
  std::optional<std::string> firstLine(const std::string& systemPath) const;

  // The names in a directory, without "." and ".."; nothing when it cannot
  // be opened, with errno telling why.
  virtual std::optional<std::vector<std::string>> list(const std::string& systemPath) const;

  // The status of what a path leads to, links followed (for a /proc/PID/fd
  // entry, the open file itself); nothing when it cannot be had, with errno
  // telling why.
  virtual std::optional<struct stat> status(const std::string& systemPath) const;

  // Where a symbolic link points; "" when it is none or cannot be read.
  std::string linkTarget(const std::string& systemPath) const;

 private:
  std::string root_;
};

// Puts in `value` the whole number that `text` spells in `base` (10 or 16),
// with blanks and a line end after it allowed and, in base 16, a leading
// "0x"; false, leaving `value` alone, for any other text or a number that
// does not fit the type.
bool parseNumber(std::string_view text, int base, unsigned long& value);

template <typename Number>
bool parseNumber(std::string_view text, int base, Number& value) {
  unsigned long number = 0;
  if (!parseNumber(text, base, number) || number > std::numeric_limits<Number>::max())
    return false;
  value = static_cast<Number>(number);
  return true;
}

// Removes the first line from `text` and returns it without its line end.
std::string_view takeLine(std::string_view& text);

}  // namespace zeltra::linux_host
