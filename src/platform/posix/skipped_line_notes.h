// The port list's skipped lines named on standard error, the way a compiler
// names a line of a source file:
//
//   TALVIREN.CFG:3: not a hex address: "COM1"
#pragma once

#include <string>

#include "base/port_list_observer.h"

namespace zeltra::posix {

// The message for one skipped line, ending in LF. The text is shown safely:
// printable ASCII as it stands, a quote or backslash after a backslash, and
// every other byte (control bytes, non-ASCII) as \xNN; "..." after the
// closing quote says the line goes on beyond what is shown.
std::string skippedLineMessage(const std::string& fileName, const SkippedLine& line);

// Writes skippedLineMessage for every line the reader skips to `fd`.
class SkippedLineNotes final : public PortListObserver {
 public:
  // `fileName` is the port-list file as the user knows it.
  explicit SkippedLineNotes(std::string fileName, int fd = 2);

  void lineSkipped(const SkippedLine& line) override;

 private:
  std::string fileName_;
  int fd_;
};

}  // namespace zeltra::posix
