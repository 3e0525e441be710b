#include "stand_in/host_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zeltra::sim::cli {

namespace {
volatile sig_atomic_t breakSeen = 0;
void onBreak(int) {
  breakSeen = 1;
}
}  // namespace

bool HostConsole::isCharacterDevice() {
  struct stat info;
  return fstat(STDOUT_FILENO, &info) == 0 && S_ISCHR(info.st_mode);
}

bool HostConsole::write(const uint8_t* bytes, uint16_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(STDOUT_FILENO, bytes + done, length - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

HostPortListFile::~HostPortListFile() {
  if (fd_ >= 0)
    ::close(fd_);
}

bool HostPortListFile::openForReading() {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW);
  return fd_ >= 0;
}

int16_t HostPortListFile::read(uint8_t* buffer, uint16_t capacity) {
  if (capacity > INT16_MAX)
    capacity = INT16_MAX;
  ssize_t n = ::read(fd_, buffer, capacity);
  return n < 0 ? -1 : static_cast<int16_t>(n);
}

bool HostPortListFile::create() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  return fd_ >= 0;
}

bool HostPortListFile::write(const uint8_t* bytes, uint16_t length) {
  return ::write(fd_, bytes, length) == length;
}

bool HostPortListFile::close() {
  int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

HostRunControl::HostRunControl() {
  signal(SIGINT, onBreak);
}

bool HostRunControl::breakPending() {
  return breakSeen != 0;
}

void HostRunControl::endRun(uint8_t exitCode) {
  std::exit(exitCode);
}

}  // namespace zeltra::sim::cli
