#include "loopback/timed_wait.h"

namespace zeltra {

void pauseTicks(PortIo& io, uint16_t ticks) {
  startIntervalTimer(io);
  for (uint32_t turn = 0; turn < backstopTurns(ticks); ++turn) {
    if (elapsedTicks(io) > ticks)
      return;
  }
}

}  // namespace zeltra
