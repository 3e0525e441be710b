// ZELTRA.TXT, the report saved next to TALVIREN.CFG. The image ships it at a
// fixed size, so saving a report only rewrites its data sectors in place:
// the report's bytes (CP866, CR LF), then blanks, then CR LF as the file's
// last two bytes. Its size and its clusters never change.
#pragma once

#include <stdint.h>

#include "platform/bios/fat12_volume.h"
#include "platform/bios/report_log.h"

namespace zeltra::bios {

enum class SaveResult : uint8_t {
  Saved,
  NoFile,     // no ZELTRA.TXT, or the medium has no file system we can read
  TooSmall,   // the file cannot hold the report and its last line end
  DiskError,  // a write failed: a write-protected medium, a broken chain
};

// Writes the first `length` bytes of the log into ZELTRA.TXT.
SaveResult saveReport(Fat12Volume& volume, const ReportLog& log, uint16_t length);

}  // namespace zeltra::bios
