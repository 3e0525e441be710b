// Phase L: presence of LPT1 to LPT3 and of the game port, probed as printed.
#pragma once

#include "hw/port_io.h"
#include "report/report_writer.h"

namespace zeltra {

inline constexpr uint8_t kGamePortTries = 100;

void printParallelAndGamePorts(PortIo& io, ReportWriter& out);

}  // namespace zeltra
