// The kernel's /proc and /sys files, read under a root folder: "/" on a live
// system, a fixture tree in the tests.
#pragma once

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

  // The path of a system file ("/proc/ioports") under the root.
  std::string path(const std::string& systemPath) const;

  // The whole text of a file; nothing when it cannot be opened or read.
  std::optional<std::string> read(const std::string& systemPath) const;

  // The first line of a file without its line end; nothing when unreadable.
  std::optional<std::string> firstLine(const std::string& systemPath) const;

  // The names in a directory, without "." and ".."; nothing when it cannot
  // be opened, with errno telling why.
  std::optional<std::vector<std::string>> list(const std::string& systemPath) const;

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
