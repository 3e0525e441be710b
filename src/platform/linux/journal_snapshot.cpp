#include "platform/linux/journal_snapshot.h"

#include <algorithm>

#include "hw/pic_registers.h"
#include "hw/reserved_ports.h"
#include "hw/uart_registers.h"
#include "uart/irq_detection.h"
#include "uart/uart_access.h"
#include "uart/uart_presence.h"

namespace zeltra::linux_host {

namespace {

// The lines an IRQ probe masks that were open as found, cleared from the
// mask now: the probe OR's its mask in and puts the found one back, so a
// probe bit set now and clear then can only be the probe's.
uint8_t withoutProbeBits(uint8_t now, uint8_t found, uint8_t probeMask) {
  return static_cast<uint8_t>(now & ~(probeMask & ~found));
}

bool putBackMask(PortIo& io, uint16_t port, uint8_t found, uint8_t probeMask) {
  uint8_t now = io.inByte(port);
  uint8_t wanted = withoutProbeBits(now, found, probeMask);
  if (wanted == now)
    return false;
  io.outByte(port, wanted);
  return true;
}

}  // namespace

std::vector<uint16_t> journalledBases(const PortTable& listed) {
  std::vector<uint16_t> bases;
  for (PortIndex n = 1; n <= listed.count && n <= kMaxPorts; ++n) {
    uint16_t base = listed.ports[n].base;
    if (!uartBaseIsReserved(base) && std::find(bases.begin(), bases.end(), base) == bases.end())
      bases.push_back(base);
  }
  return bases;
}

PortJournal journalByReads(PortIo& io, const std::vector<uint16_t>& bases) {
  PortJournal journal;
  journal.masterMask = io.inByte(kPicMasterMask);
  journal.slaveMask = io.inByte(kPicSlaveMask);
  for (uint16_t base : bases) {
    JournalledPort port;
    port.base = base;
    port.lcr = readUart(io, base, LCR);
    port.mcr = readUart(io, base, MCR);
    // Offset 0 is read only as DLL: with DLAB clear it is RBR, and reading
    // it would take a received byte away.
    if ((port.lcr & LCR_DLAB) == 0) {
      port.ier = readUart(io, base, IER);
      port.ierKnown = true;
    } else {
      uint8_t low = readUart(io, base, DLL);
      uint8_t high = readUart(io, base, DLM);
      port.divisor = static_cast<uint16_t>(high << 8 | low);
      port.divisorKnown = true;
    }
    journal.ports.push_back(port);
  }
  return journal;
}

void readDivisors(PortIo& io, PortJournal& journal) {
  for (JournalledPort& port : journal.ports) {
    if (port.divisorKnown)
      continue;
    port.divisor = readDivisor(io, port.base);
    port.divisorKnown = true;
  }
}

void putBackPort(PortIo& io, const JournalledPort& port) {
  writeUart(io, port.base, LCR, port.lcr);
  if (port.divisorKnown)
    writeDivisor(io, port.base, port.divisor);
  writeUart(io, port.base, MCR, port.mcr);
  // Known only with DLAB clear, so offset 1 is IER here.
  if (port.ierKnown)
    writeUart(io, port.base, IER, port.ier);
}

bool putBackProbedMasks(PortIo& io, const PortJournal& journal) {
  if (!journal.masksMayHoldProbes)
    return false;
  bool master = putBackMask(io, kPicMasterMask, journal.masterMask, kProbeMaskMaster);
  bool slave = putBackMask(io, kPicSlaveMask, journal.slaveMask, kProbeMaskSlave);
  return master || slave;
}

}  // namespace zeltra::linux_host
