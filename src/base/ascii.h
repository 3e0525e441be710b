// The control characters of DOS text that the program writes and reads:
// every line, of the report and of the port-list file, ends in CR LF.
#pragma once

#include <stdint.h>

namespace zeltra {

inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kLineFeed = 0x0A;

}  // namespace zeltra
