#include "platform/bios/text_screen.h"

#include "platform/bios/bios_services.h"

namespace zeltra::bios {

namespace {

constexpr uint16_t kTextSegment = 0xB800;

uint16_t cellOffset(uint8_t row, uint8_t column) {
  return static_cast<uint16_t>((row * kColumns + column) * 2);
}

uint16_t blank(uint8_t attribute) {
  return static_cast<uint16_t>(attribute << 8 | ' ');
}

}  // namespace

void putCell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute) {
  uint16_t at = cellOffset(row, column);
  farWriteByte(kTextSegment, at, character);
  farWriteByte(kTextSegment, static_cast<uint16_t>(at + 1), attribute);
}

void clearRow(uint8_t row, uint8_t attribute) {
  farFillWords(kTextSegment, cellOffset(row, 0), blank(attribute), kColumns);
}

void scrollUp(uint8_t last) {
  farCopyWords(kTextSegment, cellOffset(0, 0), cellOffset(1, 0),
               static_cast<uint16_t>(last * kColumns));
  clearRow(last, kNormal);
}

}  // namespace zeltra::bios
