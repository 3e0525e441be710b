// Phases J and K: the shared-IRQ findings and the loopback results.
#pragma once

#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

void printSharedIrqSection(ReportWriter& out, const PortTable& table);

void printLoopbackSection(ReportWriter& out, const PortTable& table);

}  // namespace zeltra
