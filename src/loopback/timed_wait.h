// The timed waits of the loopback tests: poll one UART register and the
// interval timer in a tight loop until the register shows what is wanted or
// the tick count passes its bound, with a count of turns as a backstop for
// a timer that does not count.
#pragma once

#include <stdint.h>

#include "hw/interval_timer.h"
#include "hw/port_io.h"

namespace zeltra {

// Backstop. On some PCs channel 2 of the interval timer never counts (the
// chipset gates its clock off, or a virtual machine leaves it out); its
// reading then never passes a bound, and a wait with interrupts off would
// never end. So every wait also ends after a number of polling turns that a
// counting timer can never reach before its bound.
//
// A turn is at least three port accesses (the counter latch and two count
// reads; the waits read a UART register as a fourth). No ISA or LPC port
// access takes less than about 0.1 us, even on a current chipset where the
// timer lives in the south bridge, so a turn takes at least 0.3 us and a
// tick (0.838 us) holds fewer than 2.8 turns. Allowing more than ten times
// that, 32 turns per tick, a counting timer always passes its bound first:
// nothing changes on a working PC. For the 65,000-tick bound the backstop
// is 2,080,032 turns: on a PC whose timer is dead, with the usual 1 us per
// access, such a wait gives up after about 8 s instead of never.
inline constexpr uint32_t kBackstopTurnsPerTick = 32;

// The number of turns after which a wait with this bound gives up.
constexpr uint32_t backstopTurns(uint16_t boundTicks) {
  return (static_cast<uint32_t>(boundTicks) + 1) * kBackstopTurnsPerTick;
}

// What a timed wait last read.
struct WaitResult {
  uint8_t value;   // the register, read first in the last turn
  uint16_t ticks;  // the tick count, read second in the last turn
  bool timedOut;   // the tick count passed the bound, or the backstop ran out
};

// Polls `port` and then the timer, turn by turn, until `done(value)` holds
// or the tick count read exceeds `boundTicks`. The timer must have been
// started; call inside an UninterruptedSection.
template <typename Done>
WaitResult waitFor(PortIo& io, uint16_t port, uint16_t boundTicks, Done done) {
  WaitResult result = {0, 0, true};
  for (uint32_t turn = 0; turn < backstopTurns(boundTicks); ++turn) {
    result.value = io.inByte(port);
    result.ticks = elapsedTicks(io);
    if (done(result.value)) {
      result.timedOut = result.ticks > boundTicks;
      return result;
    }
    if (result.ticks > boundTicks)
      return result;
  }
  return result;  // the backstop ran out: timed out at the last reading
}

// Restarts the timer and polls it until more than `ticks` have passed (or
// the backstop runs out). Call inside an UninterruptedSection.
void pauseTicks(PortIo& io, uint16_t ticks);

}  // namespace zeltra
