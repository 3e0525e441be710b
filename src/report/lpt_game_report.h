// The last report section: presence of LPT1 to LPT3 and of the game port, probed as printed.
#pragma once

#include "hw/port_io.h"
#include "report/report_writer.h"

namespace zeltra {

// Fire-and-read rounds after which a game port that never read other than
// the floating bus is reported absent. About 200 us of ISA accesses: an axis
// reads 1, as the floating bus does, until its one-shot ends, 24 us to 1.1 ms
// after the write by the stick's position, so a centred stick reads absent.
inline constexpr uint8_t kGamePortTries = 100;

// Writes one line per parallel port (its status register answers or not) and
// one for the game port (tried up to kGamePortTries times).
void printParallelAndGamePorts(PortIo& io, ReportWriter& out);

}  // namespace zeltra
