#include "sim/devices/pit_clock.h"

#include "hw/pit_registers.h"

namespace zeltra::sim {

namespace {

// 500 ms hold exactly 596,591 pulses: a pulse is 500,000,000 / 596,591 ns.
constexpr uint64_t kSpan = 500 * kMillisecond;
constexpr uint64_t kTicksPerSpan = kPitInputClockHz / 2;
static_assert(kTicksPerSpan * 2 == kPitInputClockHz);

// The reciprocal needs a 128-bit product, which 32-bit x86 compilers lack;
// there the division form below serves every t.
#if defined(__SIZEOF_INT128__)
__extension__ using Wide = unsigned __int128;

// floor(t * kTicksPerSpan / kSpan) as a multiplication by a reciprocal
// rounded up, in fixed point with kShift fraction bits. With e the rounding
// error of the reciprocal (in units of 2^-kShift / kSpan), the product
// overshoots the true quotient by t * e / 2^kShift / kSpan, which stays
// below the quotient's distance to the next integer (at least 1 / kSpan)
// while t * e < 2^kShift: then the floor is exact.
constexpr unsigned kShift = 70;
constexpr Wide kReciprocalWide = ((Wide{kTicksPerSpan} << kShift) + kSpan - 1) / kSpan;
static_assert(kReciprocalWide >> 64 == 0);
constexpr uint64_t kReciprocal = static_cast<uint64_t>(kReciprocalWide);
constexpr Wide kError = Wide{kReciprocal} * kSpan - (Wide{kTicksPerSpan} << kShift);
// Exact below 2^43 ns (2.4 hours of virtual time); beyond, the division.
constexpr Time kReciprocalLimit = Time{1} << 43;
static_assert(kError < kSpan);
static_assert(Wide{kReciprocalLimit} * kError < (Wide{1} << kShift));
#endif

}  // namespace

Tick pitTickAt(Time t) {
  // The division form holds the remainder's product within 64 bits; the
  // reciprocal form gives the same result, faster.
#if defined(__SIZEOF_INT128__)
  if (t < kReciprocalLimit) [[likely]]
    return static_cast<Tick>(Wide{t} * kReciprocal >> kShift);
#endif
  return (t / kSpan) * kTicksPerSpan + (t % kSpan) * kTicksPerSpan / kSpan;
}

Time pitTimeOfTick(Tick k) {
  return (k / kTicksPerSpan) * kSpan +
         ((k % kTicksPerSpan) * kSpan + kTicksPerSpan - 1) / kTicksPerSpan;
}

}  // namespace zeltra::sim
