#include "sim/devices/pit8254.h"

#include "hw/pit_registers.h"

namespace zeltra::sim {

namespace {

constexpr uint8_t kSquareWave = 3;
constexpr uint8_t kRateGenerator = 2;
constexpr uint8_t kSelectReadBack = 3;
// Read-back command: bit 5 clear latches the counts, bit 4 clear the status,
// bits 3-1 select counters 2, 1, 0.
constexpr uint8_t kReadBackNoCount = 0x20;
constexpr uint8_t kReadBackNoStatus = 0x10;
constexpr uint8_t kReadBackCounter0 = 0x02;

}  // namespace

Pit8254::Pit8254(Bus& bus, bool channel2Clock, bool gate2)
    : scheduler_(bus.scheduler()),
      counters_{PitCounter(true), PitCounter(true), PitCounter(channel2Clock)} {
  counters_[0].program(kSquareWave, kSystemTickCount, true, 0);
  counters_[1].program(kRateGenerator, kRefreshCount, true, 0);
  counters_[2].program(kSquareWave, kBiosBeepCount, gate2, 0);
  bus.map(kPitChannel0, kPitControl, this);
}

uint8_t Pit8254::read(uint16_t port) {
  // The control register cannot be read: the 8254 leaves the bus alone.
  if (port == kPitControl)
    return 0xFF;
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
  if (select == kSelectReadBack) {
    readBack(value, now);
    return;
  }
  bool latch = (value & kPitAccessMask) == kPitAccessLatch;
  if (select == 2 || latch)
    counters_[select].control(value, now);
}

void Pit8254::readBack(uint8_t value, Time now) {
  for (int channel = 0; channel < 3; ++channel) {
    if (value & (kReadBackCounter0 << channel)) {
      counters_[channel].readBack(!(value & kReadBackNoCount), !(value & kReadBackNoStatus), now);
    }
  }
}

}  // namespace zeltra::sim
