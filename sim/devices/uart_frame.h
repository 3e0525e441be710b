// The serial frame that LCR sets, as the UART's transmitter sends it and its
// receiver checks it: a start bit, 5 to 8 data bits (least significant
// first), an optional parity bit and the stop bits.
#pragma once

#include <cstdint>

#include "hw/uart_registers.h"

namespace zeltra::sim {

// Data bits per frame: 5 + LCR bits 1-0.
inline uint8_t dataBits(uint8_t lcr) {
  return static_cast<uint8_t>(5 + (lcr & LCR_WORD_LENGTH_MASK));
}

// The parity bit that goes with `data` (its low `bits` bits) under `lcr`.
inline bool parityBit(uint8_t lcr, uint8_t data, uint8_t bits) {
  if (lcr & LCR_STICK_PARITY)
    return !(lcr & LCR_EVEN_PARITY);  // stick: EPS 1 sends 0
  bool odd = false;
  for (uint8_t i = 0; i < bits; ++i)
    odd ^= (data >> i) & 1;
  // Even parity makes the count of ones even; odd parity makes it odd.
  return (lcr & LCR_EVEN_PARITY) ? odd : !odd;
}

}  // namespace zeltra::sim
