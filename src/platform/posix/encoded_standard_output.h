// Standard output in the encoding a hosted run asks for: the program's CP866
// bytes as they are, or converted to UTF-8 on their way out. The one choice
// both hosted front ends (`zeltra` on Linux, `zeltra-sim`) make.
#pragma once

#include "base/platform.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/report_encoding.h"
#include "platform/posix/utf8_console.h"

namespace zeltra::posix {

class EncodedStandardOutput {
 public:
  // Standard output, written in `encoding`.
  explicit EncodedStandardOutput(ReportEncoding encoding) : encoding_(encoding) {}

  EncodedStandardOutput(const EncodedStandardOutput&) = delete;
  EncodedStandardOutput& operator=(const EncodedStandardOutput&) = delete;

  // The console to hand the run.
  Console& console() {
    return encoding_ == ReportEncoding::Utf8 ? static_cast<Console&>(utf8_) : bytes_;
  }

 private:
  PosixConsole bytes_;
  Utf8Console utf8_{bytes_};
  ReportEncoding encoding_;
};

}  // namespace zeltra::posix
