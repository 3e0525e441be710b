// Channel 2 of the 8253/8254 interval timer, in mode 4, as the clock of the
// loopback tests: restarted before each timed event, polled through the
// counter latch, never interrupting.
#pragma once

#include <stdint.h>

#include "hw/port_io.h"

namespace zeltra {

// A duration counted in hundredths of a microsecond (10 ns): 1234 is 12.34 us.
struct HundredthsOfMicrosecond {
  uint32_t count;
};

// Closes the gate and silences the speaker, loads a count of 65,536 in mode 4
// and opens the gate: counting starts from zero. Call inside an
// UninterruptedSection.
void startIntervalTimer(PortIo& io);

// Returns the ticks counted since the last start, modulo 65,536, read
// through the counter latch. Call inside an UninterruptedSection.
uint16_t elapsedTicks(PortIo& io);

// Converts a tick count of the 1,193,180 Hz timer clock to hundredths of a
// microsecond, rounded to the nearest, in 32-bit integer arithmetic.
HundredthsOfMicrosecond ticksToHundredthsOfMicrosecond(uint16_t ticks);

}  // namespace zeltra
