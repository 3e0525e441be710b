// Finding the IRQ line a UART drives, through the 8259A request registers,
// and its FIFOs.
#pragma once

#include <stdint.h>

#include "base/port_table.h"
#include "hw/port_io.h"

namespace zeltra {

// A working UART drains in at most 65 rounds (a 16750's 64 FIFO bytes, then THR empty);
// the bound ends the drain of a stuck IIR.
inline constexpr uint16_t kDrainRounds = 301;
// About 0.3 ms of 1 us ISA writes: time for the line to follow INTR and the IRR the line.
inline constexpr uint16_t kIrqSettleWrites = 301;
// Masked during the probe: the lines an ISA card can use, IRQ 3, 4, 5 and 7
// on the master and 9 to 13 and 15 on the slave. The lines the BIOS serves
// itself keep their masks, so its services go on: 0 (timer), 1 (keyboard),
// 2 (cascade), 6 (floppy), 8 (real-time clock) and 14 (the AT's hard-disk
// controller, which a DOS disk request may be waiting on).
inline constexpr uint8_t kProbeMaskMaster = 0xB8;
inline constexpr uint8_t kProbeMaskSlave = 0xBE;

// Reads IIR, and RBR while an interrupt is pending, at most 301 rounds.
void drainUart(PortIo& io, uint16_t base);

// Returns the IRQ line (1-15) that followed the UART's THR-empty interrupt,
// or 0. Puts back MCR, IER and both controller masks.
uint8_t detectIrq(PortIo& io, uint16_t base);

// True when FIFOs work (IIR bit 6 set after FCR = 0x01); they are left
// enabled. Otherwise FCR is written 0x00.
bool detectFifo(PortIo& io, uint16_t base);

// Fills irq and hasFifo of every present port.
void detectIrqsAndFifos(PortIo& io, PortTable& table);

}  // namespace zeltra
