// Standard output of a POSIX process as the diagnostic's console.
#pragma once

#include <unistd.h>

#include "base/platform.h"

namespace zeltra::posix {

class PosixConsole final : public Console {
 public:
  // Writes to `fd`, standard output unless told otherwise; the descriptor
  // stays the caller's.
  explicit PosixConsole(int fd = STDOUT_FILENO) : fd_(fd) {}

  // True when the descriptor is a character device (a terminal, a serial
  // line, /dev/null): the report is then written without buffering.
  bool isCharacterDevice() override;

  // Writes all bytes, going on after signals and short writes; false on an
  // error (with SIGPIPE ignored, a closed pipe is one), and when a console
  // break interrupts a write that a stalled terminal or pipe holds up.
  bool write(const uint8_t* bytes, uint16_t length) override;

 private:
  int fd_;
};

}  // namespace zeltra::posix
