#include "base/hex_text.h"

namespace zeltra {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

constexpr uint8_t kNibbleMask = 0x0F;
constexpr uint8_t kCodeOfNine = '9';
constexpr int kDecimalDigitBias = '0';      // '0'..'9' give 0..9
constexpr int kLetterDigitBias = 'A' - 10;  // 'A'..'F' give 10..15
constexpr uint8_t kLowerA = 'a';
constexpr uint8_t kLowerZ = 'z';
constexpr uint8_t kCaseBit = 'a' - 'A';

// The digit a character stands for under the lenient rule: negative or above
// 15 for characters that are not hex digits, never rejected.
int digitOf(uint8_t c) {
  if (c <= kCodeOfNine)
    return c - kDecimalDigitBias;
  if (c >= kLowerA && c <= kLowerZ)
    c = static_cast<uint8_t>(c - kCaseBit);
  return c - kLetterDigitBias;
}

}  // namespace

HexText<1> hexDigit(uint8_t value) {
  HexText<1> text;
  text.chars[0] = kDigits[value & kNibbleMask];
  text.chars[1] = 0;
  return text;
}

HexText<2> hexByte(uint8_t value) {
  HexText<2> text;
  text.chars[0] = kDigits[(value >> 4) & kNibbleMask];
  text.chars[1] = kDigits[value & kNibbleMask];
  text.chars[2] = 0;
  return text;
}

HexText<4> hexWord(uint16_t value) {
  HexText<2> high = hexByte(static_cast<uint8_t>(value >> 8));
  HexText<2> low = hexByte(static_cast<uint8_t>(value));
  HexText<4> text;
  text.chars[0] = high.chars[0];
  text.chars[1] = high.chars[1];
  text.chars[2] = low.chars[0];
  text.chars[3] = low.chars[1];
  text.chars[4] = 0;
  return text;
}

uint16_t parseHex(const uint8_t* text, uint16_t length) {
  uint16_t value = 0;
  for (uint16_t k = 0; k < length; ++k) {
    // Conversion to unsigned 16 bits wraps a negative sum as two's complement.
    value = static_cast<uint16_t>(value * 16 + digitOf(text[k]));
  }
  return value;
}

}  // namespace zeltra
