// The console break and the end of the run on the bare BIOS. The BIOS's
// keyboard handler marks Ctrl-Break in bit 7 of the byte at 0040:0071 and
// puts a 0000h key in the buffer; Ctrl-C is an ordinary key, character 03h.
// Both are looked for only when the diagnostic asks, at its console and file
// operations; other keys pressed during the run are dropped.
#pragma once

#include <stdint.h>

#include "base/platform.h"
#include "platform/bios/fat12_volume.h"
#include "platform/bios/report_log.h"
#include "platform/bios/vga_console.h"

namespace zeltra::bios {

class BiosRunControl final : public RunControl {
 public:
  BiosRunControl(VgaConsole& console, const ReportLog& log, Fat12Volume& volume)
      : console_(console), log_(log), volume_(volume) {}

  bool breakPending() override;

  // Ends the run: after a break (exit code 255) a note that the run was
  // broken off, then the report saved as ZELTRA.TXT, a line saying whether
  // that worked, the line saying how to restart, and the report viewer.
  [[noreturn]] void endRun(uint8_t exitCode) override;

 private:
  VgaConsole& console_;
  const ReportLog& log_;
  Fat12Volume& volume_;
};

}  // namespace zeltra::bios
