#include "hw/interval_timer.h"

namespace zeltra {

void startIntervalTimer(PortIo&) {}

uint16_t elapsedTicks(PortIo&) { return 0; }

Microseconds ticksToMicroseconds(uint16_t) { return {0}; }

}  // namespace zeltra
