// The whole run: banner, phases A to L in their fixed order over one table.
#pragma once

#include <stdint.h>

#include "app/platform.h"
#include "app/port_table.h"
#include "app/run_observer.h"
#include "report/report_writer.h"

namespace zeltra {

// Writes the banner and the first heading.
void printBanner(ReportWriter& out);

// Phase F: for each present port, the data loopback and then the signal
// loopback, both finished before the next port; `observer` (may be null) is
// told when each half begins.
void runLoopbackTests(PortIo& io, PortTable& table, RunObserver* observer = nullptr);

// Runs the diagnostic once and returns the exit code, 0 at its end. A console
// break ends the run through RunControl::endRun(255) instead. `observer` (may
// be null) is told when each phase from C on begins.
uint8_t runDiagnostic(Platform& platform, RunObserver* observer = nullptr);

}  // namespace zeltra
