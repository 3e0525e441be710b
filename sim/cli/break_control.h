// Console breaks for a simulated run: a real Ctrl-C as the host delivers it,
// or a break on cue at the N-th console or file operation. Ending the run
// unwinds back to the front end, so the trace files are closed on the way.
#pragma once

#include <cstdint>

#include "base/run_ended.h"
#include "platform/posix/posix_run_control.h"

namespace zeltra::sim::cli {

class BreakControl final : public posix::PosixRunControl {
 public:
  // `breakAt` is the 1-based poll that reports a break on cue, 0 for none.
  explicit BreakControl(uint64_t breakAt) : breakAt_(breakAt) {}

  // The diagnostic polls once per console or file operation, so the N-th
  // poll is the N-th operation. A real Ctrl-C counts at any poll.
  bool breakPending() override;

  // Unwinds back to the front end, which closes the traces and exits.
  [[noreturn]] void endRun(uint8_t exitCode) override { throw RunEnded{exitCode}; }

  // Polls made so far: the run's console and file operations.
  uint64_t polls() const { return polls_; }

 private:
  uint64_t breakAt_;
  uint64_t polls_ = 0;
};

}  // namespace zeltra::sim::cli
