// Whether a port with OUT2 raised keeps another port on its IRQ line from
// interrupting.
#pragma once

#include "base/port_table.h"
#include "hw/port_io.h"

namespace zeltra {

// Fills irqShare for every ordered pair of present ports on one line, in row order.
void testSharedIrqs(PortIo& io, PortTable& table);

}  // namespace zeltra
