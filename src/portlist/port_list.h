// The port list: the serial-port base addresses, read from TALVIREN.CFG in
// the current directory, or written there with the four defaults.
#pragma once

#include "base/platform.h"
#include "base/port_list_observer.h"
#include "base/port_table.h"
#include "portlist/port_list_reader.h"
#include "report/report_writer.h"

namespace zeltra {

// The run's port-list step: first forgets a failed banner write, then reads
// the list into the table as readPortList does, polling the break through
// `out`. Writes "Maximum number of ports 16" when the list is full, and
// writes the default list to the file when the reading asks for it, whole,
// with the break polled before it and again once it is closed. File errors
// are never reported.
void loadPortList(PortTable& table, PortListFile& file, ReportWriter& out,
                  PortListObserver* observer = nullptr);

// The same step on a list that readPortList read before the run began: takes
// the count and bases of `listed` into the table, then writes what
// loadPortList would have written after its reading.
void takePortList(PortTable& table, const PortTable& listed, const PortListOutcome& outcome,
                  PortListFile& file, ReportWriter& out);

}  // namespace zeltra
