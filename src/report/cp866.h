// Report texts are written in the source as UTF-8 and turned into code page
// 866 bytes while compiling: CP866("есть") is a NUL-terminated char array of
// CP866 bytes, and a character CP866 lacks is a compile error.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "report/cp866_code_page.h"

namespace zeltra {

namespace cp866_detail {

// Never defined: reaching it in a constant evaluation stops the compile.
void characterNotInCodePage866();

// The CP866 byte of a Unicode code point, found in the code page's table.
consteval uint8_t byteFor(uint32_t codePoint) {
  for (uint32_t byte = 0; byte <= 0xFF; ++byte) {
    if (cp866CodePoint(static_cast<uint8_t>(byte)) == codePoint)
      return static_cast<uint8_t>(byte);
  }
  characterNotInCodePage866();
  return 0;
}

}  // namespace cp866_detail

// A UTF-8 literal of N code units re-encoded as at most N CP866 bytes.
template <size_t N>
struct Cp866Text {
  char bytes[N] = {};
  size_t length = 0;

  consteval Cp866Text(const char8_t (&utf8)[N]) {
    size_t in = 0;
    while (in + 1 < N) {
      uint32_t lead = utf8[in];
      uint32_t codePoint = 0;
      size_t extra = 0;
      if (lead < 0x80) {
        codePoint = lead;
      } else if ((lead & 0xE0) == 0xC0) {
        codePoint = lead & 0x1F;
        extra = 1;
      } else if ((lead & 0xF0) == 0xE0) {
        codePoint = lead & 0x0F;
        extra = 2;
      } else {
        cp866_detail::characterNotInCodePage866();
      }
      for (size_t k = 1; k <= extra; ++k) {
        codePoint = (codePoint << 6) | (utf8[in + k] & 0x3Fu);
      }
      in += 1 + extra;
      bytes[length++] = static_cast<char>(cp866_detail::byteFor(codePoint));
    }
    bytes[length] = 0;
  }
};

template <Cp866Text kText>
inline constexpr auto kCp866Literal = kText;

}  // namespace zeltra

// CP866 bytes of a string literal written in UTF-8, as a const char*.
#define CP866(literal) (::zeltra::kCp866Literal<::zeltra::Cp866Text{u8##literal}>.bytes)
