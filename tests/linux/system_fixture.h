// Fixture trees of the kernel's /proc and /sys files for the checks against
// the running kernel, and a pseudo-terminal to stand in for a serial line.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "base/port_table.h"
#include "platform/linux/system_files.h"
#include "temp_dir.h"

namespace zeltra::linux_host::test {

namespace fs = std::filesystem;
using zeltra::test::TempDir;
using zeltra::test::writeFile;

inline const fs::path kFixtures = ZELTRA_LINUX_FIXTURES;

inline PortTable listing(std::initializer_list<uint16_t> bases) {
  PortTable table = {};
  for (uint16_t base : bases)
    table.ports[++table.count].base = base;
  return table;
}

inline std::string deviceText(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// A pseudo-terminal slave stands in for a serial line's device node.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      path_ = ptsname(master_);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    struct stat status = {};
    fstat(slave_, &status);
    device_ = status.st_rdev;
  }
  ~Terminal() {
    close(slave_);
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  const std::string& path() const { return path_; }
  dev_t device() const { return device_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  dev_t device_ = 0;
};

// The files under a root, where a test may also say what a tree of files
// cannot: that looking at a path is refused, or what its status is.
class FixtureFiles : public SystemFiles {
 public:
  explicit FixtureFiles(const fs::path& root) : SystemFiles(root.string()) {}

  std::optional<std::string> read(const std::string& systemPath) const override {
    if (refused(systemPath))
      return std::nullopt;
    return SystemFiles::read(systemPath);
  }
  std::optional<std::vector<std::string>> list(const std::string& systemPath) const override {
    if (refused(systemPath))
      return std::nullopt;
    return SystemFiles::list(systemPath);
  }
  std::optional<struct stat> status(const std::string& systemPath) const override {
    if (refused(systemPath))
      return std::nullopt;
    if (auto given = statuses_.find(systemPath); given != statuses_.end())
      return given->second;
    return SystemFiles::status(systemPath);
  }

  void refuse(const std::string& systemPath, int error) { refusals_[systemPath] = error; }
  void setStatus(const std::string& systemPath, const struct stat& status) {
    statuses_[systemPath] = status;
  }

 private:
  bool refused(const std::string& systemPath) const {
    auto refusal = refusals_.find(systemPath);
    if (refusal == refusals_.end())
      return false;
    errno = refusal->second;
    return true;
  }

  std::map<std::string, int> refusals_;
  std::map<std::string, struct stat> statuses_;
};

// A fixture copied into a fresh directory, with processes added to it.
class Root {
 public:
  explicit Root(const char* fixture) : files_(dir_.path()) {
    fs::copy(kFixtures / fixture, dir_.path(), fs::copy_options::recursive);
  }
  const fs::path& path() const { return dir_.path(); }
  FixtureFiles& files() { return files_; }

  // A process `pid` named `command` with one thread of the same number, its
  // controlling terminal `terminal` (0: none) and /proc/PID/stat flags.
  void addProcess(int pid, const std::string& command, dev_t terminal = 0,
                  unsigned long flags = 0) {
    fs::path proc = dir_ / ("proc/" + std::to_string(pid));
    fs::create_directories(proc / "task" / std::to_string(pid) / "fd");
    writeFile(proc / "comm", command + "\n");
    // tty_nr: the minor's low byte, the major, then the rest of the minor.
    unsigned long ttyNumber =
        (minor(terminal) & 0xFFu) | (major(terminal) << 8) | ((minor(terminal) & ~0xFFu) << 12);
    writeFile(proc / "stat", std::to_string(pid) + " (" + command + ") S 1 " + std::to_string(pid) +
                                 " " + std::to_string(pid) + " " + std::to_string(ttyNumber) +
                                 " -1 " + std::to_string(flags) + " 0 0 0 0 0 0\n");
  }
  // Thread `thread` of process `pid` with descriptor `fd` open on `target`.
  void addOpenFile(int pid, int thread, int fd, const std::string& target) {
    fs::path fds =
        dir_ / ("proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/fd");
    fs::create_directories(fds);
    fs::create_symlink(target, fds / std::to_string(fd));
  }
  // The same, open on a character device `device` named `name`.
  void addOpenDevice(int pid, int thread, int fd, const std::string& name, dev_t device) {
    addOpenFile(pid, thread, fd, name);
    struct stat status = {};
    status.st_mode = S_IFCHR | 0620;
    status.st_rdev = device;
    files_.setStatus(fdPath(pid, thread, fd), status);
  }
  static std::string fdPath(int pid, int thread, int fd) {
    return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/fd/" +
           std::to_string(fd);
  }
  void setLineDevice(const std::string& line, dev_t device) {
    writeFile(dir_ / ("sys/class/tty/" + line + "/dev"), deviceText(device) + "\n");
  }
  void write(const std::string& systemPath, const std::string& text) {
    fs::create_directories((dir_ / systemPath.substr(1)).parent_path());
    writeFile(dir_ / systemPath.substr(1), text);
  }
  void remove(const std::string& systemPath) { fs::remove_all(dir_ / systemPath.substr(1)); }

 private:
  TempDir dir_;
  FixtureFiles files_;
};

}  // namespace zeltra::linux_host::test
