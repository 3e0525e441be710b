#include "portlist/default_port_list.h"

#include "base/ascii.h"
#include "base/hex_text.h"

namespace zeltra {

DefaultPortList defaultPortList() {
  DefaultPortList list;
  uint8_t* line = list.bytes;
  for (PortIndex n = 1; n <= kDefaultPortCount; ++n, line += kListedLineLength) {
    HexText<4> digits = hexWord(kDefaultPorts[n]);
    for (uint8_t k = 0; k < 4; ++k)
      line[k] = static_cast<uint8_t>(digits.chars[k]);
    line[4] = kCarriageReturn;
    line[5] = kLineFeed;
  }
  return list;
}

}  // namespace zeltra
