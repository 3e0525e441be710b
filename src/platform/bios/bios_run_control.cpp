#include "platform/bios/bios_run_control.h"

#include "base/ascii.h"
#include "platform/bios/bios_services.h"
#include "platform/bios/report_file.h"
#include "platform/bios/report_viewer.h"

namespace zeltra::bios {

namespace {

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBreakFlagOffset = 0x0071;
constexpr uint8_t kBreakFlag = 0x80;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint16_t kCtrlBreakKey = 0x0000;
// The BIOS buffer holds 15 keys; the bound only guards against a BIOS
// that keeps answering "key waiting".
constexpr uint8_t kMaxKeysLooked = 32;

const char* saveLine(SaveResult result) {
  switch (result) {
    case SaveResult::Saved:
      return "The report is saved as ZELTRA.TXT on the boot disk.\r\n";
    case SaveResult::NoFile:
      return "The report is not saved: the boot disk has no ZELTRA.TXT.\r\n";
    case SaveResult::TooSmall:
      return "The report is not saved: ZELTRA.TXT is read-only or too small for it.\r\n";
    case SaveResult::DiskError:
      return "The report is not saved: the boot disk could not be written.\r\n";
  }
  return "";
}

}  // namespace

bool BiosRunControl::breakPending() {
  const uint8_t flag = farReadByte(kBiosDataSegment, kBreakFlagOffset);
  if ((flag & kBreakFlag) != 0) {
    farWriteByte(kBiosDataSegment, kBreakFlagOffset, static_cast<uint8_t>(flag & ~kBreakFlag));
    return true;
  }
  uint16_t key;
  for (uint8_t k = 0; k < kMaxKeysLooked && peekKey(key); ++k) {
    takeKey();
    if ((key & 0xFF) == kCtrlC || key == kCtrlBreakKey)
      return true;
  }
  return false;
}

void BiosRunControl::endRun(uint8_t exitCode) {
  if (exitCode == kBreakExitCode) {
    // The break may have cut a line short.
    const uint16_t length = log_.length();
    if (length > 0 && log_.at(static_cast<uint16_t>(length - 1)) != kLineFeed)
      console_.writeText("\r\n");
    console_.writeText("-- Broken off by Ctrl-C or Ctrl-Break --\r\n");
  }
  const SaveResult saved = saveReport(volume_, log_, log_.length());
  console_.writeText("\r\n");
  console_.writeText(saveLine(saved));
  console_.writeText("Press Ctrl-Alt-Del to restart the PC.\r\n");
  viewReport(log_);
}

}  // namespace zeltra::bios
