#include "platform/linux/system_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace zeltra::linux_host {

SystemFiles::SystemFiles(std::string root) : root_(std::move(root)) {
  while (!root_.empty() && root_.back() == '/')
    root_.pop_back();
}

std::string SystemFiles::path(const std::string& systemPath) const {
  return root_ + systemPath;
}

std::optional<std::string> SystemFiles::read(const std::string& systemPath) const {
  // /proc and /sys files report no size: read until the end.
  int fd = open(path(systemPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return text;
}

std::optional<std::string> SystemFiles::firstLine(const std::string& systemPath) const {
  std::optional<std::string> text = read(systemPath);
  if (text)
    text->erase(std::min(text->find('\n'), text->size()));
  return text;
}

std::optional<std::vector<std::string>> SystemFiles::list(const std::string& systemPath) const {
  DIR* directory = opendir(path(systemPath).c_str());
  if (directory == nullptr)
    return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(directory);
  return names;
}

std::optional<struct stat> SystemFiles::status(const std::string& systemPath) const {
  struct stat found;
  if (stat(path(systemPath).c_str(), &found) != 0)
    return std::nullopt;
  return found;
}

std::string SystemFiles::linkTarget(const std::string& systemPath) const {
  char target[4096];
  ssize_t length = readlink(path(systemPath).c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

bool parseNumber(std::string_view text, int base, unsigned long& value) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.remove_suffix(1);
  if (base == 16 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X"))
    text.remove_prefix(2);
  unsigned long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return false;
  value = number;
  return true;
}

std::string_view takeLine(std::string_view& text) {
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

}  // namespace zeltra::linux_host
