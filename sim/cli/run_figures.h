// What --stats reports after a run: how much virtual time the simulated PC
// went through and how long that took on the host.
#pragma once

#include <cstdint>
#include <string>

#include "sim/bus/scheduler.h"

namespace zeltra::sim::cli {

struct RunFigures {
  Time virtualTime = 0;       // from power-on to the end of the run
  uint64_t portAccesses = 0;  // bus cycles the diagnostic made
  uint64_t operations = 0;    // console and file operations (break polls)
  double startupSeconds = 0;  // loading the description and building the machine
  double wallSeconds = 0;     // the whole process up to the end of the run
};

// The figures as lines of "name: value", for people and for scripts.
std::string formatFigures(const RunFigures& figures);

}  // namespace zeltra::sim::cli
