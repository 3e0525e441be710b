#include "platform/posix/cp866_to_utf8.h"

namespace zeltra::posix {

size_t cp866ToUtf8(const uint8_t* bytes, size_t length, uint8_t* out) {
  uint8_t* start = out;
  for (size_t k = 0; k < length; ++k) {
    uint32_t code = cp866CodePoint(bytes[k]);
    if (code < 0x80) {
      *out++ = static_cast<uint8_t>(code);
    } else if (code < 0x800) {
      *out++ = static_cast<uint8_t>(0xC0 | code >> 6);
      *out++ = static_cast<uint8_t>(0x80 | (code & 0x3F));
    } else {
      *out++ = static_cast<uint8_t>(0xE0 | code >> 12);
      *out++ = static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F));
      *out++ = static_cast<uint8_t>(0x80 | (code & 0x3F));
    }
  }
  return static_cast<size_t>(out - start);
}

}  // namespace zeltra::posix
