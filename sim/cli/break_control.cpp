#include "sim/cli/break_control.h"

namespace zeltra::sim::cli {

bool BreakControl::breakPending() {
  ++polls_;
  return PosixRunControl::breakPending() || polls_ == breakAt_;
}

}  // namespace zeltra::sim::cli
