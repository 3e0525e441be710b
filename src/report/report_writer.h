// Writes the report to standard output and owns its conventions: CR LF line
// ends, right-aligned fields that are never cut, the two-decimal microsecond
// form, buffering, the write-failure latch, and acting on a console break.
#pragma once

#include <stdint.h>

#include "base/platform.h"
#include "hw/interval_timer.h"

namespace zeltra {

class ReportWriter {
 public:
  // Writes to `console`, and ends the run through `control` on a break.
  ReportWriter(Console& console, RunControl& control);

  // Writes NUL-terminated bytes (CP866) as they stand.
  void text(const char* bytes);

  // Writes a whole number in decimal, right-aligned in `width` characters
  // with leading blanks; a width of 0 adds nothing, and nothing is ever cut.
  void number(uint32_t value, uint8_t width = 0);

  // Writes a microsecond value with exactly two decimals: "0.84", "54924.66".
  void microseconds(HundredthsOfMicrosecond value);

  // Ends the line with CR LF.
  void endLine();

  // The port-list step begins: a failure while the banner or the first
  // heading was written is forgotten, so the rest of the report is written.
  void beginPortList();

  // Acts on a pending console break: flushes what was written and ends the
  // run with exit code 255. Every console operation calls it; file
  // operations call it through this writer so the output is flushed first.
  void pollBreak();

  // Passes buffered output on; called at the end of the run.
  void flush();

 private:
  void put(const uint8_t* bytes, uint16_t length);

  static constexpr uint16_t kBufferSize = 512;

  Console& console_;
  RunControl& control_;
  bool characterDevice_;
  bool failed_;
  uint16_t buffered_;
  uint8_t buffer_[kBufferSize];
};

}  // namespace zeltra
