// The UART's baud generator in virtual time. The crystal runs at 1.8432 MHz;
// the generator divides it by the divisor latch and gives BAUDOUT, sixteen
// cycles of which make one bit time: baud = 115200 / divisor.
#pragma once

#include <cstdint>

#include "hw/uart_registers.h"
#include "sim/bus/scheduler.h"

namespace zeltra::sim {

// Half a bit time, where the receiver checks a start bit and samples each bit.
inline constexpr uint32_t kHalfBit = kUartClocksPerBit / 2;

// The divisor the generator counts with. The generator is a 16-bit down
// counter reloaded from the latch when it reaches its end, so a latch of 0
// counts through all 65,536 states: the port runs at 115200 / 65536 baud,
// about 1.76 baud. (Some second-source parts are said to stop instead; the
// model takes the counter's plain wrap.)
inline constexpr uint32_t effectiveDivisor(uint16_t latch) {
  return latch != 0 ? latch : 65536u;
}

// Virtual time taken by `cycles` BAUDOUT cycles at `divisor`:
// cycles * divisor / 1.8432 MHz, in whole nanoseconds (1e9 / 1843200 = 390625 / 720).
inline constexpr Time baudoutTime(uint64_t cycles, uint32_t divisor) {
  return cycles * divisor * 390'625 / 720;
}
static_assert(uint64_t{kUartCrystalHz} * 390'625 == 720 * kSecond);

}  // namespace zeltra::sim
