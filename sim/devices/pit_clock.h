// The interval timer's input clock in virtual time, at kPitInputClockHz:
// which clock pulse is in progress at a given time, and when a pulse starts.
#pragma once

#include <cstdint>

#include "sim/bus/scheduler.h"

namespace zeltra::sim {

// Clock periods since power-on.
using Tick = uint64_t;

// The clock pulse in progress at virtual time `t`: pulse k starts at
// k / 1,193,182 s. Exact for every t.
Tick pitTickAt(Time t);

// Virtual time at which clock pulse `k` starts (rounded up to the nanosecond).
Time pitTimeOfTick(Tick k);

}  // namespace zeltra::sim
