// How a hosted run of the diagnostic ends early. RunControl::endRun must not
// return; on a simulated machine it throws RunEnded, which unwinds through
// the core back to whoever started the run, so that the front end (or a
// test) can still close its trace files and look at the machine.
#pragma once

#include <cstdint>

namespace zeltra::sim {

// Thrown by a hosted RunControl::endRun; carries the run's exit code.
struct RunEnded {
  uint8_t exitCode;
};

}  // namespace zeltra::sim
