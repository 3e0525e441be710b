// Finding the IRQ line a UART drives, through the 8259A request registers,
// and its FIFOs.
#pragma once

#include <stdint.h>

#include "base/port_table.h"
#include "hw/port_io.h"

namespace zeltra {

inline constexpr uint16_t kDrainRounds = 301;
inline constexpr uint16_t kIrqSettleWrites = 301;
inline constexpr uint8_t kProbeMaskMaster = 0xB8;  // IRQ 3, 4, 5, 7
inline constexpr uint8_t kProbeMaskSlave = 0xBE;   // IRQ 9-13, 15

// Reads IIR, and RBR while an interrupt is pending, at most 301 rounds.
void drainUart(PortIo& io, uint16_t base);

// Returns the IRQ line (1-15) that followed the UART's THR-empty interrupt,
// or 0. Puts back MCR, IER and both controller masks.
uint8_t detectIrq(PortIo& io, uint16_t base);

// True when FIFOs work (IIR bit 6 after FCR = 0x01); they are left enabled.
// Otherwise FCR is written 0x00.
bool detectFifo(PortIo& io, uint16_t base);

// Fills irq and hasFifo of every present port.
void detectIrqsAndFifos(PortIo& io, PortTable& table);

}  // namespace zeltra
