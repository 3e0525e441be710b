// The report section on shared IRQ lines.
#pragma once

#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

// Writes the shared-IRQ section: for each present port, whether its line
// works, and for each partner on the same line whether raising its OUT2
// hides the partner's interrupts.
void printSharedIrqSection(ReportWriter& out, const PortTable& table);

}  // namespace zeltra
