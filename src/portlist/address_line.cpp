#include "portlist/address_line.h"

#include "base/hex_text.h"

namespace zeltra {

namespace {

bool isBlank(uint8_t byte) {
  return byte == ' ' || byte == '\t';
}

bool isHexDigit(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
         (byte >= 'a' && byte <= 'f');
}

}  // namespace

void AddressLine::take(uint8_t byte) {
  if (stage_ == Stage::Junk)
    return;
  if (isBlank(byte)) {
    if (stage_ == Stage::Digits)
      stage_ = Stage::Trailing;
    return;
  }
  if (!isHexDigit(byte) || stage_ == Stage::Trailing || digitCount_ == kMaxDigits) {
    stage_ = Stage::Junk;
    return;
  }
  stage_ = Stage::Digits;
  digits_[digitCount_++] = byte;
}

LineKind AddressLine::kind() const {
  switch (stage_) {
    case Stage::Leading:
      return LineKind::Blank;
    case Stage::Digits:
    case Stage::Trailing:
      return LineKind::Address;
    case Stage::Junk:
      break;
  }
  return LineKind::NotAnAddress;
}

uint16_t AddressLine::value() const {
  // Only checked digits reach the conversion, so its leniency never shows.
  return kind() == LineKind::Address ? parseHex(digits_, digitCount_) : 0;
}

}  // namespace zeltra
