// How a hosted run of the diagnostic ends early. RunControl::endRun must not
// return; where a process must outlive the run (the simulator's front end,
// the tests), it throws RunEnded, which unwinds through the core back to
// whoever started the run, so that the caller can still close its files and
// look at the machine. The core itself never throws or catches it.
#pragma once

#include <stdint.h>

namespace zeltra {

// Thrown by a hosted RunControl::endRun; carries the run's exit code.
struct RunEnded {
  uint8_t exitCode;
};

}  // namespace zeltra
