// The port status table: one row per present port with its base, IRQ,
// FIFO, baud rate and modem lines as found.
#pragma once

#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

// Writes the table's heading and a row for every present port.
void printStatusTable(ReportWriter& out, const PortTable& table);

}  // namespace zeltra
