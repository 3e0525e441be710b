// Standard output of ZELTRA.COM: DOS handle 1, a character device (the screen,
// a printer, a serial line) or a file when the output is redirected.
#pragma once

#include <stdint.h>

#include "base/platform.h"

namespace zeltra::dos {

class DosConsole final : public Console {
 public:
  // Asks DOS once (IOCTL 4400h on handle 1) and keeps the answer.
  bool isCharacterDevice() override;

  // One int 21h write of the whole buffer to handle 1; a break DOS finds
  // during it on a character device ends the run there.
  bool write(const uint8_t* bytes, uint16_t length) override;

 private:
  int8_t characterDevice_ = -1;  // not asked yet
};

}  // namespace zeltra::dos
