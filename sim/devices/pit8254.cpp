#include "sim/devices/pit8254.h"

#include "hw/board_ports.h"
#include "hw/pit_registers.h"

namespace zeltra::sim {

Pit8254::Pit8254(Bus& bus, bool channel2Clock, bool gate2)
    : scheduler_(bus.scheduler()),
      counters_{PitCounter(true), PitCounter(true), PitCounter(channel2Clock)} {
  counters_[0].program(kPitModeSquareWave, kSystemTickCount, true, 0);
  counters_[1].program(kPitModeRateGenerator, kRefreshCount, true, 0);
  counters_[2].program(kPitModeSquareWave, kBiosBeepCount, gate2, 0);
  bus.map(kPitChannel0, kPitControl, this);
}

uint8_t Pit8254::read(uint16_t port) {
  // The control register cannot be read: the 8254 leaves the bus alone.
  if (port == kPitControl)
    return kFloatingBus;
  return counters_[port - kPitChannel0].read(scheduler_.now());
}

void Pit8254::write(uint16_t port, uint8_t value) {
  Time now = scheduler_.now();
  if (port != kPitControl) {
    if (port == kPitChannel2)
      counters_[2].write(value, now);
    return;
  }
  uint8_t select = value >> kPitSelectShift;
  if (select == kPitSelectReadBack) {
    readBack(value, now);
    return;
  }
  bool latch = (value & kPitAccessMask) == kPitAccessLatch;
  if (select == 2 || latch)
    counters_[select].control(value, now);
}

void Pit8254::readBack(uint8_t value, Time now) {
  for (int channel = 0; channel < 3; ++channel) {
    if (value & (kPitReadBackCounter0 << channel)) {
      counters_[channel].readBack(!(value & kPitReadBackNoCount), !(value & kPitReadBackNoStatus),
                                  now);
    }
  }
}

}  // namespace zeltra::sim
