#include "platform/dos/dos_console.h"

#include "platform/dos/dos_services.h"

namespace zeltra::dos {

bool DosConsole::isCharacterDevice() {
  return dos::isCharacterDevice(kStandardOutput);
}

bool DosConsole::write(const uint8_t* bytes, uint16_t length) {
  return writeHandle(kStandardOutput, bytes, length);
}

}  // namespace zeltra::dos
