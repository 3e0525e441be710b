// The whole run over one port table: read the port list, probe the UARTs,
// find their IRQ lines and FIFOs, test shared lines and loopback plugs, put
// every port back, then print the report sections.
#pragma once

#include <stdint.h>

#include "app/run_observer.h"
#include "base/platform.h"
#include "base/port_table.h"
#include "portlist/port_list_reader.h"
#include "report/report_writer.h"

namespace zeltra {

// Writes the banner and the first heading.
void printBanner(ReportWriter& out);

// The loopback tests: for each present port, the data loopback and then the
// signal loopback, both finished before the next port; `observer` (may be
// null) is told when each half begins.
void runLoopbackTests(PortIo& io, PortTable& table, RunObserver* observer = nullptr);

// Runs the diagnostic once and returns the exit code, 0 at its end. A console
// break ends the run through RunControl::endRun(255) instead. `observer` (may
// be null) is told when each phase from the presence test on begins.
uint8_t runDiagnostic(Platform& platform, RunObserver* observer = nullptr);

// The same run on a port list that readPortList read before it, for a
// platform that must know the listed ports before it may touch any (Linux
// asks the kernel for access to them first). The file is not read again:
// the run examines exactly the bases of `listed`, and writes the default
// list where the reading asked for it.
uint8_t runDiagnostic(Platform& platform, const PortTable& listed, const PortListOutcome& outcome,
                      RunObserver* observer = nullptr);

}  // namespace zeltra
