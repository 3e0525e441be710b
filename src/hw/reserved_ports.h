// Port ranges of the PC that never hold a serial port, and the test of a
// listed base against them. A UART probe writes the IER, LCR and MCR offsets
// of its base; aimed at these ports it would reprogram the interrupt
// controllers, the timer or the A20 gate of the running machine. Every
// platform shares this.
#pragma once

#include <stdint.h>

#include "hw/uart_registers.h"

namespace zeltra {

// A span of consecutive I/O ports, first to last inclusive, and what owns it.
struct ReservedPortRange {
  uint16_t first;
  uint16_t last;
  const char* owner;
};

inline constexpr ReservedPortRange kReservedPortRanges[] = {
    // The system board's own ports on every ISA PC: both DMA controllers and
    // their page registers, both 8259A interrupt controllers, the 8254 timer,
    // the keyboard controller and port 0x61, the RTC and CMOS index, port 0x92
    // (the fast A20 gate and reset), the POST code port and the coprocessor.
    {0x000, 0x0FF, "the system board (DMA, interrupt controllers, timer, keyboard, RTC, A20 gate)"},
    // The PCI configuration mechanism: the address register at 0xCF8 (with the
    // reset control register at 0xCF9 on most chipsets) and the data window
    // 0xCFC-0xCFF. A write there reaches the configuration space of every PCI
    // device.
    {0xCF8, 0xCFF, "the PCI configuration ports"},
};

// True when any of the eight ports a UART at `base` decodes lies in a
// reserved range, or when `base` is above kHighestUartBase, so that its
// registers would wrap round past 0xFFFF. No probe ever touches such a base.
constexpr bool uartBaseIsReserved(uint16_t base) {
  if (base > kHighestUartBase)
    return true;
  const uint16_t last = static_cast<uint16_t>(base + kUartRegisterCount - 1);
  for (const ReservedPortRange& range : kReservedPortRanges) {
    if (base <= range.last && last >= range.first)
      return true;
  }
  return false;
}

}  // namespace zeltra
