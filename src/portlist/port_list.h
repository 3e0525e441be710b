// The port list: the serial-port base addresses, read from TALVIREN.CFG in
// the current directory, or written there with the four defaults.
#pragma once

#include "base/platform.h"
#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

// Fills count and the bases of entries 1 to count (always at least one) from
// the file. Uses the four default bases when the file cannot be opened or
// after a read or close error, leaving the file as it is, and writes the file
// anew with them when it is missing or yields none; file errors are never
// reported. Writes "Maximum number of ports 16" as soon as the sixteenth
// address is accepted. First forgets a failed banner write; polls the console
// break before every file operation, except that the default list is written
// whole and the break polled again once it is closed.
void loadPortList(PortTable& table, PortListFile& file, ReportWriter& out);

}  // namespace zeltra
