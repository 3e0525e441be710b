// What the port-list reader tells a host that can show it: the lines of
// TALVIREN.CFG it skipped because they hold no address. The hosted programs
// name each on standard error; ZELTRA.COM and the boot image show nothing
// beyond the report.
#pragma once

#include <stdint.h>

namespace zeltra {

// The most bytes of a skipped line kept to name it by; a longer line is cut.
inline constexpr uint8_t kShownLineLength = 60;

// A line of the port list that is not a hex address.
struct SkippedLine {
  uint32_t number;      // counted from 1, every line of the file included
  const uint8_t* text;  // the line's first bytes, without its line end
  uint8_t length;       // how many of them: at most kShownLineLength
  bool cut;             // the line goes on beyond them
};

class PortListObserver {
 public:
  // The reader skipped this line: it never becomes a base. `line.text` is
  // valid only during the call.
  virtual void lineSkipped(const SkippedLine& line) = 0;

 protected:
  ~PortListObserver() = default;
};

}  // namespace zeltra
