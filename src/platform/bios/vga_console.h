// Standard output of the boot image: the VGA text screen, a character
// device, so the report writer passes every piece on at once. The screen
// scrolls like a terminal while the report is written, its lines laid out
// as LineLayout says, and every byte is also kept in the report log.
#pragma once

#include <stdint.h>

#include "base/platform.h"
#include "platform/bios/report_log.h"
#include "platform/bios/text_screen.h"
#include "platform/console/line_layout.h"

namespace zeltra::bios {

class VgaConsole final : public Console {
 public:
  explicit VgaConsole(ReportLog& log) : log_(log) {}

  // Always true: the screen is a character device.
  bool isCharacterDevice() override;

  // Puts the bytes on the screen and into the log; never fails.
  bool write(const uint8_t* bytes, uint16_t length) override;

  // Writes a NUL-terminated text the same way.
  void writeText(const char* text);

 private:
  void put(uint8_t byte);
  void newLine();

  ReportLog& log_;
  LineLayout layout_{kColumns};
  uint8_t row_ = 0;
};

}  // namespace zeltra::bios
