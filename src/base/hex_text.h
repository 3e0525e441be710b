// Fixed-width upper-case hexadecimal texts, and the lenient parser of the
// port-list file.
#pragma once

#include <stdint.h>

namespace zeltra {

// N characters and a terminating NUL.
template <uint8_t N>
struct HexText {
  char chars[N + 1];
};

// The digit of the value's low four bits.
HexText<1> hexDigit(uint8_t value);

// Two digits, high nibble first.
HexText<2> hexByte(uint8_t value);

// Four digits, leading zeros included.
HexText<4> hexWord(uint16_t value);

// Turns any text into a 16-bit value, rejecting nothing: each character c
// gives c - 48 when c <= '9', else (c folded to upper case if a-z) - 55, and
// value = value * 16 + digit modulo 65536. Only the last four characters count.
uint16_t parseHex(const uint8_t* text, uint16_t length);

}  // namespace zeltra
