// What a run does with the journal of one that ended mid-test (killed): once
// the lock is its own, no run that could still be using those ports is left,
// so it puts them back as that run found them before it starts its own work.
// A journalled port that the safety checks now refuse is left alone: a port
// the kernel's driver has open again is the driver's to set up, and an
// address claimed by another device is never written.
#pragma once

#include <string>

#include "base/port_table.h"
#include "hw/port_io.h"
#include "platform/linux/port_journal.h"
#include "platform/linux/port_safety_check.h"

namespace zeltra::linux_host {

// The journalled bases, in the journal's order, as a table for the safety
// checks and for port access.
PortTable journalledTable(const PortJournal& journal);

// The ports of `journalled` that may be put back: those the safety checks
// (`safety`, of that table) do not refuse. Each refused one adds a line to
// `lines`, naming it and why it is left alone.
PortTable portsToPutBack(const PortTable& journalled, const PortSafety& safety, std::string& lines);

// Puts back every port of `allowed` that the journal holds and where a UART
// answers the presence test now, and the IRQ probes' mask bits; returns the
// line for standard error that says what was put back.
std::string putBackLeftRun(PortIo& io, const PortJournal& journal, const PortTable& allowed);

}  // namespace zeltra::linux_host
