// Whole numbers as decimal texts, for the report and for a screen's status
// line.
#pragma once

#include <stdint.h>

namespace zeltra {

// Up to ten digits (any 32-bit value) and a terminating NUL.
struct DecimalText {
  char chars[11];
  uint8_t length;  // digits before the NUL
};

// The value in decimal, most significant digit first, with no leading zeros
// ("0" for 0).
DecimalText decimalText(uint32_t value);

}  // namespace zeltra
