#include "platform/linux/state_directory.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltra::linux_host {

namespace {

constexpr mode_t kDirectoryMode = 0700;
constexpr mode_t kFileMode = 0600;

// Why a folder or file of ours, as fstat shows it, cannot be trusted, or "".
std::string untrusted(const struct stat& status, const std::string& path) {
  if (status.st_uid != geteuid())
    return path + " belongs to user " + std::to_string(status.st_uid) + ", not to this one";
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return path + " may be written by others than its owner";
  return "";
}

}  // namespace

std::string failureOf(const std::string& path) {
  return path + ": " + strerror(errno);
}

std::optional<StateDirectory> StateDirectory::open(const std::string& path, std::string& problem) {
  if (mkdir(path.c_str(), kDirectoryMode) != 0 && errno != EEXIST) {
    problem = failureOf(path);
    return std::nullopt;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = errno == ENOTDIR || errno == ELOOP ? path + " is not a folder" : failureOf(path);
    return std::nullopt;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    problem = failureOf(path);
  } else {
    problem = untrusted(status, path);
  }
  if (!problem.empty()) {
    close(fd);
    return std::nullopt;
  }
  return StateDirectory(path, fd);
}

StateDirectory::StateDirectory(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

StateDirectory::StateDirectory(StateDirectory&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

StateDirectory& StateDirectory::operator=(StateDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      close(fd_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

StateDirectory::~StateDirectory() {
  if (fd_ >= 0)
    close(fd_);
}

std::string StateDirectory::pathOf(const char* name) const {
  return path_ + "/" + name;
}

int StateDirectory::openFile(const char* name, int flags, std::string& problem) const {
  int fd = openat(fd_, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kFileMode);
  if (fd < 0) {
    if (errno == ELOOP)
      problem = pathOf(name) + " is a symbolic link";
    else if (errno != ENOENT || (flags & O_CREAT) != 0)
      problem = failureOf(pathOf(name));
    return -1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0)
    problem = failureOf(pathOf(name));
  else if (!S_ISREG(status.st_mode))
    problem = pathOf(name) + " is not a regular file";
  else
    problem = untrusted(status, pathOf(name));
  if (!problem.empty()) {
    close(fd);
    return -1;
  }
  // Opened without blocking on a FIFO planted there; plain I/O from here on.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool StateDirectory::rename(const char* from, const char* to) const {
  return renameat(fd_, from, fd_, to) == 0;
}

bool StateDirectory::remove(const char* name) const {
  return unlinkat(fd_, name, 0) == 0 || errno == ENOENT;
}

bool StateDirectory::sync() const {
  return fsync(fd_) == 0;
}

}  // namespace zeltra::linux_host
