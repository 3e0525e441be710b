// The report sections on shared IRQ lines and on the loopback tests.
#pragma once

#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

// Writes the shared-IRQ section: for each present port, whether its line
// works, and for each partner on the same line whether raising its OUT2
// hides the partner's interrupts.
void printSharedIrqSection(ReportWriter& out, const PortTable& table);

// Writes the loopback section: each present port's highest echoing baud rate,
// the four modem-line pairs and the verdict, with the DTR and RTS delays
// when everything passed.
void printLoopbackSection(ReportWriter& out, const PortTable& table);

}  // namespace zeltra
