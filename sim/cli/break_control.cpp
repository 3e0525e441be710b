#include "break_control.h"

namespace zeltra::sim::cli {

bool BreakControl::breakPending() {
  ++polls_;
  // Ask the host on every poll, so a real Ctrl-C is never left pending.
  bool hostBreak = host_.breakPending();
  return hostBreak || polls_ == breakAt_;
}

}  // namespace zeltra::sim::cli
