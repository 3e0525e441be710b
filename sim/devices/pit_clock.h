// The interval timer's input clock in virtual time: 1,193,182 Hz, the PC's
// 14.31818 MHz crystal divided by 12, rounded to the hertz.
#pragma once

#include <cstdint>

#include "scheduler.h"

namespace zeltra::sim {

// Clock periods since power-on.
using Tick = uint64_t;

inline constexpr uint64_t kPitClockHz = 1193182;

// The clock pulse in progress at virtual time `t`: pulse k starts at
// k / 1,193,182 s. Exact: 500 ms hold exactly 596,591 pulses, so the
// remainder's product fits in 64 bits.
inline Tick pitTickAt(Time t) {
  constexpr uint64_t kSpan = 500 * kMillisecond;
  constexpr uint64_t kTicksPerSpan = kPitClockHz / 2;
  return (t / kSpan) * kTicksPerSpan + (t % kSpan) * kTicksPerSpan / kSpan;
}

// Virtual time at which clock pulse `k` starts (rounded up to the nanosecond).
inline Time pitTimeOfTick(Tick k) {
  constexpr uint64_t kSpan = 500 * kMillisecond;
  constexpr uint64_t kTicksPerSpan = kPitClockHz / 2;
  return (k / kTicksPerSpan) * kSpan +
         ((k % kTicksPerSpan) * kSpan + kTicksPerSpan - 1) / kTicksPerSpan;
}

}  // namespace zeltra::sim
