// Modem-signal loopback: RTS to CTS and DTR to DSR, RI and DCD on both edges,
// timed with the interval timer.
#pragma once

#include <stdint.h>

#include "base/port_table.h"
#include "hw/port_io.h"

namespace zeltra {

// 54.5 ms, 535 ticks (448 us) short of the 16-bit count's wrap: a late turn still reads above it.
inline constexpr uint16_t kSignalTimeoutTicks = 65000;
// Ticks (about 251 us) the inputs are given to settle after MCR is put back
// to its saved value, before the first DTR edge.
inline constexpr uint16_t kSignalSettleTicks = 300;

// Writes the four flags and two delays of port i; leaves MCR = savedMcr.
// Starts by putting MCR back to savedMcr and letting the inputs settle.
void testSignalLoopback(PortIo& io, PortTable& table, PortIndex i);

}  // namespace zeltra
