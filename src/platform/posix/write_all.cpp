#include "platform/posix/write_all.h"

#include <errno.h>
#include <unistd.h>

namespace zeltra::posix {

bool writeAll(int fd, const void* bytes, size_t length) {
  const char* next = static_cast<const char*>(bytes);
  while (length != 0) {
    ssize_t written = ::write(fd, next, length);
    if (written > 0) {
      next += written;
      length -= static_cast<size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace zeltra::posix
