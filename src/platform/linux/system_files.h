// The kernel's /proc and /sys files, read under a root folder: "/" on a live
// system, a fixture tree in the tests.
#pragma once

#include <optional>
#include <string>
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

}  // namespace zeltra::linux_host
