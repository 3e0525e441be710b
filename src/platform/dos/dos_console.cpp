#include "platform/dos/dos_console.h"

#include "platform/dos/dos_run_control.h"
#include "platform/dos/dos_services.h"

namespace zeltra::dos {

bool DosConsole::isCharacterDevice() {
  if (characterDevice_ < 0)
    characterDevice_ = dos::isCharacterDevice(kStandardOutput) ? 1 : 0;
  return characterDevice_ == 1;
}

bool DosConsole::write(const uint8_t* bytes, uint16_t length) {
  bool device = isCharacterDevice();
  noteDeviceWrite(device);
  bool written = writeHandle(kStandardOutput, bytes, length);
  noteDeviceWrite(false);
  return written;
}

}  // namespace zeltra::dos
