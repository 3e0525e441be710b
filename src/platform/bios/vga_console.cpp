#include "platform/bios/vga_console.h"

namespace zeltra::bios {

bool VgaConsole::isCharacterDevice() {
  return true;
}

bool VgaConsole::write(const uint8_t* bytes, uint16_t length) {
  for (uint16_t k = 0; k < length; ++k) {
    log_.append(bytes[k]);
    put(bytes[k]);
  }
  return true;
}

void VgaConsole::writeText(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0)
    ++length;
  write(reinterpret_cast<const uint8_t*>(text), length);
}

void VgaConsole::put(uint8_t byte) {
  switch (layout_.step(byte)) {
    case LineStep::Hidden:
      break;
    case LineStep::EndsLine:
      newLine();
      break;
    case LineStep::ShownOnNextLine:
      newLine();
      [[fallthrough]];
    case LineStep::Shown:
      putCell(row_, layout_.column(), byte, kNormal);
      break;
  }
}

void VgaConsole::newLine() {
  if (row_ + 1 < kRows) {
    ++row_;
  } else {
    scrollUp(kRows - 1);
  }
}

}  // namespace zeltra::bios
