// Phase I: the port status table.
#pragma once

#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

void printStatusTable(ReportWriter& out, const PortTable& table);

}  // namespace zeltra
