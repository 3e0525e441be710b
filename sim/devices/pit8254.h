// The 8254 interval timer of the PC at ports 0x40-0x43. Channel 2, gated by
// port 0x61, is modelled in full. Channels 0 and 1 run as the BIOS set them
// (0: square wave with the full count, the system tick on IRQ 0; 1: rate
// generator with count 18, the memory refresh request): they can be latched
// and read, but a program cannot reprogram them. Departure from the chip:
// their mode words and count writes are ignored.
#pragma once

#include <cstdint>

#include "sim/bus/bus.h"
#include "sim/bus/device.h"
#include "sim/devices/pit_counter.h"

namespace zeltra::sim {

// Counts the BIOS loads into channels 0, 1 and 2.
inline constexpr uint16_t kSystemTickCount = 0;     // 65,536: 18.2 Hz
inline constexpr uint16_t kRefreshCount = 18;       // 15.08 µs
inline constexpr uint16_t kBiosBeepCount = 0x0533;  // 896 Hz, left by the power-on beep

class Pit8254 : public Device {
 public:
  // Claims 0x40-0x43. `channel2Clock` false: channel 2 never sees a clock
  // pulse (a dead timer). `gate2` is channel 2's gate at power-on.
  Pit8254(Bus& bus, bool channel2Clock, bool gate2);

  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // Channel 2's gate, from bit 0 of port 0x61.
  void setGate2(bool high) { counters_[2].setGate(high, scheduler_.now()); }
  // Channel 2's OUT, read back through bit 5 of port 0x61.
  bool output2() { return counters_[2].output(scheduler_.now()); }

  // Counter 0, 1 or 2, for checks.
  PitCounter& counter(int channel) { return counters_[channel]; }

 private:
  // The read-back command: rare, kept out of the latch command's way.
  [[gnu::cold]] void readBack(uint8_t value, Time now);

  Scheduler& scheduler_;
  PitCounter counters_[3];
};

}  // namespace zeltra::sim
