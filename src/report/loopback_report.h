// The report section on the loopback tests.
#pragma once

#include "base/port_table.h"
#include "report/report_writer.h"

namespace zeltra {

// Writes the loopback section: each present port's highest echoing baud rate,
// the four modem-line pairs and the verdict, with the DTR and RTS delays
// when everything passed.
void printLoopbackSection(ReportWriter& out, const PortTable& table);

}  // namespace zeltra
