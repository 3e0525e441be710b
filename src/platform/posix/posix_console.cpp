#include "platform/posix/posix_console.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>

#include "platform/posix/posix_run_control.h"

namespace zeltra::posix {

namespace {

// How long a non-blocking standard output may stay full before the write
// counts as failed.
constexpr int kFullOutputTimeoutMs = 10000;

}  // namespace

bool PosixConsole::isCharacterDevice() {
  struct stat status;
  return fstat(fd_, &status) == 0 && S_ISCHR(status.st_mode);
}

bool PosixConsole::write(const uint8_t* bytes, uint16_t length) {
  size_t left = length;
  while (left != 0) {
    ssize_t written = ::write(fd_, bytes, left);
    if (written > 0) {
      bytes += written;
      left -= static_cast<size_t>(written);
      // A short write may be a break cutting a blocked write short: give up
      // then, and the run ends at its next console operation.
      if (left != 0 && consoleBreakReceived())
        return false;
      continue;
    }
    if (written < 0 && errno == EINTR) {
      if (consoleBreakReceived())
        return false;
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output inherited in non-blocking mode: wait, bounded, for room.
      struct pollfd ready = {fd_, POLLOUT, 0};
      int events;
      do {
        events = poll(&ready, 1, kFullOutputTimeoutMs);
      } while (events < 0 && errno == EINTR && !consoleBreakReceived());
      if (events > 0)
        continue;
    }
    return false;
  }
  return true;
}

}  // namespace zeltra::posix
