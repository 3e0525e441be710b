// After the run: the whole report log on screen, rows 0 to 23, with a status
// line under it, scrolled with the arrows, PgUp, PgDn, Home and End.
#pragma once

#include <stdint.h>

#include "platform/bios/report_log.h"

// Waits for the next key (int 16h) and returns it, scan code high. The
// viewer waits only here, so the emulator tests stop the PC at this address
// to read the screen and press the next key.
extern "C" uint16_t zeltraWaitForKey();

namespace zeltra::bios {

// Shows the end of the log first and scrolls it until the PC is restarted.
[[noreturn]] void viewReport(const ReportLog& log);

}  // namespace zeltra::bios
