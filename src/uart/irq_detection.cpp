#include "uart/irq_detection.h"

#include "hw/interrupt_controllers.h"
#include "hw/pic_registers.h"
#include "hw/uart_registers.h"
#include "uart/uart_access.h"

namespace zeltra {

namespace {

constexpr uint8_t kHighestIrq = 15;

// Lines that were quiet before the THR-empty interrupt was enabled, requested
// while it was enabled, and were quiet again once it was removed.
uint16_t followingLines(uint16_t before, uint16_t during, uint16_t after) {
  return static_cast<uint16_t>(~before & during & ~after);
}

// The highest line set in `lines`, so a slave line beats any master line;
// line 0 (the timer) is never reported.
uint8_t highestLine(uint16_t lines) {
  for (uint8_t k = kHighestIrq; k >= 1; --k) {
    if (lines & (1u << k))
      return k;
  }
  return 0;
}

}  // namespace

void drainUart(PortIo& io, uint16_t base) {
  // Bounded: a UART whose IIR never clears ends the drain after kDrainRounds.
  for (uint16_t round = 0; round < kDrainRounds; ++round) {
    if (readUart(io, base, IIR) & IIR_NO_INT)
      return;
    (void)readUart(io, base, RBR);
  }
}

uint8_t detectIrq(PortIo& io, uint16_t base) {
  uint8_t savedIer = readUart(io, base, IER);
  uint8_t savedMcr = readUart(io, base, MCR);
  uint8_t savedMasterMask = io.inByte(kPicMasterMask);
  uint8_t savedSlaveMask = io.inByte(kPicSlaveMask);

  // A masked request is not taken by the processor but still shows in IRR.
  io.outByte(kPicMasterMask, savedMasterMask | kProbeMaskMaster);
  io.outByte(kPicSlaveMask, savedSlaveMask | kProbeMaskSlave);
  selectIrrRead(io);

  // OUT2 puts the UART's INTR onto its card's IRQ line.
  writeUart(io, base, MCR, savedMcr | MCR_OUT2);
  writeUart(io, base, IER, 0);
  drainUart(io, base);
  ioDelay(io, kIrqSettleWrites);
  uint16_t before = readIrr(io);

  // With the transmitter idle, enabling ETBEI raises INTR at once.
  writeUart(io, base, IER, IER_ETBEI);
  ioDelay(io, kIrqSettleWrites);
  uint16_t during = readIrr(io);

  writeUart(io, base, IER, 0);
  drainUart(io, base);
  ioDelay(io, kIrqSettleWrites);
  uint16_t after = readIrr(io);

  uint8_t line = highestLine(followingLines(before, during, after));

  writeUart(io, base, MCR, savedMcr);
  writeUart(io, base, IER, savedIer);
  io.outByte(kPicMasterMask, savedMasterMask);
  io.outByte(kPicSlaveMask, savedSlaveMask);
  return line;
}

bool detectFifo(PortIo& io, uint16_t base) {
  // IIR bit 6 decides: with FIFOs on, a 16550A or 16750 sets bits 7 and 6,
  // the 16550, whose FIFOs do not work, bit 7 alone, and the 8250 and 16450,
  // which have no FCR at all, neither.
  writeUart(io, base, FCR, FCR_ENABLE);
  ioDelay(io, 1);
  if (readUart(io, base, IIR) & IIR_FIFOS_WORKING)
    return true;
  writeUart(io, base, FCR, 0);
  return false;
}

void detectIrqsAndFifos(PortIo& io, PortTable& table) {
  for (PortIndex n = 1; n <= table.count; ++n) {
    PortState& port = table.ports[n];
    if (!port.present)
      continue;
    port.irq = detectIrq(io, port.base);
    port.hasFifo = detectFifo(io, port.base) ? 1 : 0;
  }
}

}  // namespace zeltra
