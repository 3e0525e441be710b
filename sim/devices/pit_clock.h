// The interval timer's input clock in virtual time: 1,193,182 Hz, the PC's
// 14.31818 MHz crystal divided by 12, rounded to the hertz.
#pragma once

#include <cstdint>

#include "sim/bus/scheduler.h"

namespace zeltra::sim {

// Clock periods since power-on.
using Tick = uint64_t;

inline constexpr uint64_t kPitClockHz = 1193182;

namespace pit_clock_detail {

__extension__ using Wide = unsigned __int128;

// 500 ms hold exactly 596,591 pulses: a pulse is 500,000,000 / 596,591 ns.
inline constexpr uint64_t kSpan = 500 * kMillisecond;
inline constexpr uint64_t kTicksPerSpan = kPitClockHz / 2;

// floor(t * kTicksPerSpan / kSpan) as a multiplication by a reciprocal
// rounded up, in fixed point with kShift fraction bits. With e the rounding
// error of the reciprocal (in units of 2^-kShift / kSpan), the product
// overshoots the true quotient by t * e / 2^kShift / kSpan, which stays
// below the quotient's distance to the next integer (at least 1 / kSpan)
// while t * e < 2^kShift: then the floor is exact.
inline constexpr unsigned kShift = 70;
inline constexpr Wide kReciprocalWide = ((Wide{kTicksPerSpan} << kShift) + kSpan - 1) / kSpan;
static_assert(kReciprocalWide >> 64 == 0);
inline constexpr uint64_t kReciprocal = static_cast<uint64_t>(kReciprocalWide);
inline constexpr Wide kError = Wide{kReciprocal} * kSpan - (Wide{kTicksPerSpan} << kShift);
// Exact below 2^43 ns (2.4 hours of virtual time); beyond, the division.
inline constexpr Time kReciprocalLimit = Time{1} << 43;
static_assert(kError < kSpan);
static_assert(Wide{kReciprocalLimit} * kError < (Wide{1} << kShift));

}  // namespace pit_clock_detail

// The clock pulse in progress at virtual time `t`: pulse k starts at
// k / 1,193,182 s. Exact: the division form holds the remainder's product
// within 64 bits; the reciprocal form gives the same result, faster.
inline Tick pitTickAt(Time t) {
  using namespace pit_clock_detail;
  if (t < kReciprocalLimit) [[likely]]
    return static_cast<Tick>(Wide{t} * kReciprocal >> kShift);
  return (t / kSpan) * kTicksPerSpan + (t % kSpan) * kTicksPerSpan / kSpan;
}

// Virtual time at which clock pulse `k` starts (rounded up to the nanosecond).
inline Time pitTimeOfTick(Tick k) {
  using namespace pit_clock_detail;
  return (k / kTicksPerSpan) * kSpan +
         ((k % kTicksPerSpan) * kSpan + kTicksPerSpan - 1) / kTicksPerSpan;
}

}  // namespace zeltra::sim
