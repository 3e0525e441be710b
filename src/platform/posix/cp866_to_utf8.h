// Code page 866 to UTF-8, built in: a static program cannot count on the C
// library's converter modules being present, or of the same build, on the PC
// it is copied to.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "report/cp866_code_page.h"

namespace zeltra::posix {

// A CP866 byte becomes at most three UTF-8 bytes (box drawing, the numero sign).
inline constexpr size_t kMaxUtf8BytesPerCp866Byte = 3;

// Converts `length` CP866 bytes into `out`, which must hold
// length * kMaxUtf8BytesPerCp866Byte bytes; returns how many it wrote.
size_t cp866ToUtf8(const uint8_t* bytes, size_t length, uint8_t* out);

}  // namespace zeltra::posix
