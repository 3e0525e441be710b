#include "portlist/hex_text.h"

namespace zeltra {

HexText<1> hexDigit(uint8_t) { return {}; }

HexText<2> hexByte(uint8_t) { return {}; }

HexText<4> hexWord(uint16_t) { return {}; }

uint16_t parseHex(const uint8_t*, uint16_t) { return 0; }

}  // namespace zeltra
