#include "portlist/port_list.h"

#include "portlist/default_port_list.h"

namespace zeltra {

namespace {

// Writes the four default addresses to the file anew. The next run trusts
// whatever list the file holds, so it must never hold part of this one: the
// list goes out in one write, and a break is acted on only before the file
// is touched or once it is closed. After a failed write or close the file is
// created once more and left empty, which gives the defaults again. A file
// that cannot be created changes nothing else.
void writeDefaultList(PortListFile& file, ReportWriter& out) {
  const DefaultPortList list = defaultPortList();

  out.pollBreak();
  if (file.create()) {
    bool written = file.write(list.bytes, sizeof list.bytes);
    written = file.close() && written;
    if (!written && file.create())
      file.close();
  }
  out.pollBreak();
}

// What the run writes once the list is read.
void finishPortList(const PortListOutcome& outcome, PortListFile& file, ReportWriter& out) {
  if (outcome.full) {
    out.text("Maximum number of ports ");
    out.number(kMaxPorts);
    out.endLine();
  }
  if (outcome.writeDefaults)
    writeDefaultList(file, out);
}

}  // namespace

void loadPortList(PortTable& table, PortListFile& file, ReportWriter& out,
                  PortListObserver* observer) {
  out.beginPortList();
  finishPortList(readPortList(table, file, &out, observer), file, out);
}

void takePortList(PortTable& table, const PortTable& listed, const PortListOutcome& outcome,
                  PortListFile& file, ReportWriter& out) {
  out.beginPortList();
  table.count = listed.count;
  for (PortIndex n = 1; n <= listed.count; ++n)
    table.ports[n].base = listed.ports[n].base;
  finishPortList(outcome, file, out);
}

}  // namespace zeltra
