// The default port list as TALVIREN.CFG holds it: the four standard base
// addresses, one a line, each four upper-case hex digits and CR LF.
#pragma once

#include <stdint.h>

#include "base/port_table.h"

namespace zeltra {

inline constexpr uint16_t kListedLineLength = 6;  // four hex digits, CR, LF

struct DefaultPortList {
  uint8_t bytes[kDefaultPortCount * kListedLineLength];
};

// The bytes the run writes to the port list when it is missing or holds
// nothing (and the boot image's build puts on the image).
DefaultPortList defaultPortList();

}  // namespace zeltra
