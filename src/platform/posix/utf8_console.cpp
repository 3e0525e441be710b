#include "platform/posix/utf8_console.h"

#include "platform/posix/cp866_to_utf8.h"

namespace zeltra::posix {

namespace {

// CP866 bytes converted per target write: a report line or two.
constexpr uint16_t kChunk = 256;

}  // namespace

bool Utf8Console::write(const uint8_t* bytes, uint16_t length) {
  uint8_t converted[kChunk * kMaxUtf8BytesPerCp866Byte];
  while (length != 0) {
    uint16_t part = length < kChunk ? length : kChunk;
    size_t size = cp866ToUtf8(bytes, part, converted);
    if (!target_.write(converted, static_cast<uint16_t>(size)))
      return false;
    bytes += part;
    length = static_cast<uint16_t>(length - part);
  }
  return true;
}

}  // namespace zeltra::posix
