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

// The whole number that `text` spells in `base` (10 or 16), with blanks and a
// line end after it allowed and, in base 16, a leading "0x"; nothing for any
// other text.
std::optional<unsigned long> parseNumber(std::string_view text, int base);

// parseNumber into `value`, when the number fits its type.
template <typename Number>
bool parseNumberInto(std::string_view text, int base, Number& value) {
  std::optional<unsigned long> number = parseNumber(text, base);
  if (!number || *number > std::numeric_limits<Number>::max())
    return false;
  value = static_cast<Number>(*number);
  return true;
}

// Removes the first line from `text` and returns it without its line end.
std::string_view takeLine(std::string_view& text);

}  // namespace zeltra::linux_host
