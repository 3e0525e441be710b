// The control characters of DOS text that the program writes and reads.
// Every line it writes, of the report and of the port-list file, ends in CR
// LF; a line it reads may end in CR LF, LF alone or CR alone.
#pragma once

#include <stdint.h>

namespace zeltra {

inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kLineFeed = 0x0A;
// Ctrl-Z: the end of a DOS text file's data, whatever follows it.
inline constexpr uint8_t kEndOfData = 0x1A;

}  // namespace zeltra
