#include "uart/uart_presence.h"

#include "hw/reserved_ports.h"
#include "hw/uart_registers.h"
#include "uart/uart_access.h"

namespace zeltra {

namespace {

uint8_t complement(uint8_t value) {
  return static_cast<uint8_t>(~value);
}

}  // namespace

bool detectUart(PortIo& io, uint16_t base) {
  // Nothing of a base that reaches the board's own ports, the PCI
  // configuration ports or past 0xFFFF is touched; every other access to a
  // UART comes after this test has found one.
  if (uartBaseIsReserved(base))
    return false;
  // No interrupt handler may see the UART while DLAB is set.
  const UninterruptedSection section(io);

  // OUT2 off first, so nothing this probe does can reach the IRQ line.
  uint8_t mcr = readUart(io, base, MCR);
  writeUart(io, base, MCR, mcr & MCR_NO_OUT2_MASK);

  uint8_t lcr = readUart(io, base, LCR);
  uint8_t lcrWithDlab = lcr | LCR_DLAB;
  writeUart(io, base, LCR, lcrWithDlab);

  // Writing DLM between the LCR write and its read-back keeps a bus that
  // echoes the last value written from passing for an LCR.
  uint8_t dlmAsFound = readUart(io, base, DLM);
  writeUart(io, base, DLM, 0);

  bool found = false;
  if (readUart(io, base, LCR) == lcrWithDlab) {
    // The divisor latch must hold what is written to it: complement both
    // bytes, read them back, then put them back.
    uint8_t low = readUart(io, base, DLL);
    uint8_t high = readUart(io, base, DLM);
    writeUart(io, base, DLL, complement(low));
    writeUart(io, base, DLM, complement(high));
    found =
        readUart(io, base, DLL) == complement(low) && readUart(io, base, DLM) == complement(high);
    writeUart(io, base, DLL, low);
    writeUart(io, base, DLM, high);
  }

  writeUart(io, base, DLM, dlmAsFound);
  writeUart(io, base, LCR, lcr);
  writeUart(io, base, MCR, mcr);
  return found;
}

uint16_t readDivisor(PortIo& io, uint16_t base) {
  uint8_t lcr = readUart(io, base, LCR);
  writeUart(io, base, LCR, lcr | LCR_DLAB);
  uint8_t high = readUart(io, base, DLM);
  uint8_t low = readUart(io, base, DLL);
  writeUart(io, base, LCR, lcr);
  return static_cast<uint16_t>(high << 8 | low);
}

void writeDivisor(PortIo& io, uint16_t base, uint16_t divisor) {
  uint8_t lcr = readUart(io, base, LCR);
  writeUart(io, base, LCR, lcr | LCR_DLAB);
  writeUart(io, base, DLL, static_cast<uint8_t>(divisor));
  writeUart(io, base, DLM, static_cast<uint8_t>(divisor >> 8));
  writeUart(io, base, LCR, lcr);
}

void probePorts(PortIo& io, PortTable& table) {
  for (PortIndex n = 1; n <= table.count; ++n) {
    PortState& port = table.ports[n];
    if (!detectUart(io, port.base))
      continue;

    port.present = 1;
    // Reading MSR clears its change bits; the snapshot keeps them as found.
    port.savedMcr = readUart(io, port.base, MCR);
    port.savedMsr = readUart(io, port.base, MSR);
    port.savedIer = readUart(io, port.base, IER);
    port.savedDivisor = readDivisor(io, port.base);

    // Quiet state: no interrupt sources, and INTR kept off the IRQ line.
    writeUart(io, port.base, IER, 0);
    writeUart(io, port.base, MCR, port.savedMcr & MCR_QUIET_MASK);
  }
}

void restorePorts(PortIo& io, PortTable& table) {
  for (PortIndex n = 1; n <= table.count; ++n) {
    const PortState& port = table.ports[n];
    // Only a UART this run read has a snapshot. A device that did not answer
    // when probed has zeros there, and writing them would wipe its divisor,
    // drop its modem lines and stop its driver's interrupts.
    if (!port.present)
      continue;
    if (!detectUart(io, port.base))
      continue;

    writeDivisor(io, port.base, port.savedDivisor);
    writeUart(io, port.base, MCR, port.savedMcr);
    writeUart(io, port.base, IER, port.savedIer);
  }
}

}  // namespace zeltra
