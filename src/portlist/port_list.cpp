#include "portlist/port_list.h"

namespace zeltra {

// Not built yet: always the four default ports.
void loadPortList(PortTable& table, PortListFile&, ReportWriter& out) {
  out.beginPortList();
  table.count = kDefaultPortCount;
  for (PortIndex n = 1; n <= kDefaultPortCount; ++n) table.ports[n].base = kDefaultPorts[n];
}

}  // namespace zeltra
