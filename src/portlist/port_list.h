// Phase A: the list of serial-port base addresses, read from TALVIREN.CFG in
// the current directory, or written there with the four defaults.
#pragma once

#include "app/platform.h"
#include "app/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

// Fills count and the bases of entries 1 to count (always at least one).
// Writes "Maximum number of ports 16" when the list fills up.
void loadPortList(PortTable& table, PortListFile& file, ReportWriter& out);

}  // namespace zeltra
