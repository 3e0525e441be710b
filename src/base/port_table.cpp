#include "base/port_table.h"

namespace zeltra {

void clearResults(PortTable& table) {
  for (PortIndex i = 1; i <= table.count; ++i) {
    PortState& port = table.ports[i];
    port.loopbackDivisor = 0;
    port.irq = 0;
    port.present = 0;
    for (PortIndex j = 1; j <= table.count; ++j) {
      table.irqShare[i][j] = NotTested;
    }
  }
}

}  // namespace zeltra
