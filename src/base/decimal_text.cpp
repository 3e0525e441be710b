#include "base/decimal_text.h"

namespace zeltra {

DecimalText decimalText(uint32_t value) {
  // The digits come out least significant first; they are turned round below.
  char reversed[10];
  uint8_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  DecimalText text;
  for (uint8_t k = 0; k < count; ++k)
    text.chars[k] = reversed[count - 1 - k];
  text.chars[count] = 0;
  text.length = count;
  return text;
}

}  // namespace zeltra
