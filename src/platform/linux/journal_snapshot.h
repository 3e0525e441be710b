// Taking a run's journal from the hardware, and putting a journal back.
//
// The journal must hold every register the run will change before the run
// changes one, so it is taken by reads alone first: LCR, MCR, and IER where
// LCR has DLAB clear, or the divisor latch where it has DLAB set, and both
// interrupt masks. That entry is made durable before the only writes that
// taking the journal needs: DLAB set and cleared again on each UART that had
// it clear, to read its divisor for the second entry. A kill between the two
// leaves at most LCR changed, which the first entry holds.
#pragma once

#include <stdint.h>

#include <vector>

#include "base/port_table.h"
#include "hw/port_io.h"
#include "platform/linux/port_journal.h"

namespace zeltra::linux_host {

// Each listed base that the diagnostic may touch (none in a reserved range),
// once, in list order.
std::vector<uint16_t> journalledBases(const PortTable& listed);

// The first entry: what reads alone give of each base and of both masks.
// Writes no port.
PortJournal journalByReads(PortIo& io, const std::vector<uint16_t>& bases);

// Completes the journal with the divisor of every port that had DLAB clear:
// writes only LCR, DLAB on and back as found.
void readDivisors(PortIo& io, PortJournal& journal);

// Writes back a journalled port: LCR as found first (a kill may have left
// DLAB set), then the divisor, MCR and IER where the journal knows them, in
// the order the run's own restore uses.
void putBackPort(PortIo& io, const JournalledPort& port);

// Unmasks the lines that were open as found and that an IRQ probe masks;
// every other bit stays as the kernel has it now. True when a mask changed.
bool putBackProbedMasks(PortIo& io, const PortJournal& journal);

}  // namespace zeltra::linux_host
