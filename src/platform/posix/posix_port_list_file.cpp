#include "platform/posix/posix_port_list_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/write_all.h"

namespace zeltra::posix {

namespace {

constexpr mode_t kCreateMode = 0644;

// O_NOFOLLOW refuses a symbolic link as the last component; O_NONBLOCK keeps
// the open of a FIFO from waiting for a writer; O_NOCTTY keeps a terminal
// from becoming the controlling one. The file type is checked after the open
// as well as before it, since the name can change in between.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What the name is before anything is opened: 0 missing, 1 a regular file,
// -1 something else (a link, a device, a FIFO, a directory) or unknown.
int lookUp(int directoryFd, struct stat& status) {
  if (fstatat(directoryFd, kPortListFileName, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : -1;
  }
  return S_ISREG(status.st_mode) ? 1 : -1;
}

bool isRegular(int fd, bool soleName) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  return !soleName || status.st_nlink == 1;
}

}  // namespace

PosixPortListFile::PosixPortListFile() : directoryFd_(AT_FDCWD), ownsDirectory_(false), fd_(-1) {}

PosixPortListFile::PosixPortListFile(int directoryFd)
    : directoryFd_(directoryFd), ownsDirectory_(false), fd_(-1) {}

PosixPortListFile::PosixPortListFile(const char* directoryPath)
    : directoryFd_(open(directoryPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      ownsDirectory_(directoryFd_ >= 0),
      fd_(-1) {}

PosixPortListFile::~PosixPortListFile() {
  if (fd_ >= 0)
    ::close(fd_);
  if (ownsDirectory_)
    ::close(directoryFd_);
}

PortListOpen PosixPortListFile::openForReading() {
  if (fd_ >= 0 || (directoryFd_ < 0 && directoryFd_ != AT_FDCWD))
    return PortListOpen::Failed;
  struct stat status;
  int found = lookUp(directoryFd_, status);
  if (found != 1)
    return found == 0 ? PortListOpen::Missing : PortListOpen::Failed;
  int fd = openat(directoryFd_, kPortListFileName, O_RDONLY | kOpenFlags);
  if (fd < 0)
    return errno == ENOENT ? PortListOpen::Missing : PortListOpen::Failed;
  if (!isRegular(fd, false)) {
    ::close(fd);
    return PortListOpen::Failed;
  }
  fd_ = fd;
  blockPosition_ = blockFilled_ = 0;
  return PortListOpen::Opened;
}

int16_t PosixPortListFile::read(uint8_t* buffer, uint16_t capacity) {
  if (fd_ < 0)
    return -1;
  if (blockPosition_ == blockFilled_) {
    if (!block_)
      block_ = std::make_unique<uint8_t[]>(kBlockSize);
    ssize_t got;
    do {
      got = ::read(fd_, block_.get(), kBlockSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
      return -1;
    blockPosition_ = 0;
    blockFilled_ = static_cast<size_t>(got);
  }
  size_t take = std::min({size_t{capacity}, blockFilled_ - blockPosition_, size_t{INT16_MAX}});
  if (take != 0)
    std::memcpy(buffer, block_.get() + blockPosition_, take);
  blockPosition_ += take;
  return static_cast<int16_t>(take);
}

bool PosixPortListFile::create() {
  if (fd_ >= 0 || (directoryFd_ < 0 && directoryFd_ != AT_FDCWD))
    return false;
  struct stat status;
  int found = lookUp(directoryFd_, status);
  if (found < 0 || (found == 1 && status.st_nlink != 1))
    return false;
  // No O_TRUNC: the file is truncated only once it is known to be our own
  // regular file.
  int fd = openat(directoryFd_, kPortListFileName, O_WRONLY | O_CREAT | kOpenFlags, kCreateMode);
  if (fd < 0)
    return false;
  if (!isRegular(fd, true) || ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool PosixPortListFile::write(const uint8_t* bytes, uint16_t length) {
  return fd_ >= 0 && writeAll(fd_, bytes, length);
}

bool PosixPortListFile::close() {
  if (fd_ < 0)
    return false;
  int result = ::close(fd_);
  fd_ = -1;
  // On Linux the descriptor is gone even when close reports EINTR.
  return result == 0 || errno == EINTR;
}

}  // namespace zeltra::posix
