// The shapes of the 256 characters of code page 866, 16 scan lines of 8
// pixels each, made at build time from a packaged console font.
#pragma once

#include <stdint.h>

namespace zeltra::bios {

extern const uint8_t kCp866Font[256 * 16];

}  // namespace zeltra::bios
