#include "uart/shared_irq.h"

#include "hw/uart_registers.h"
#include "uart/irq_detection.h"
#include "uart/uart_access.h"

namespace zeltra {

namespace {

// Raises OUT2 on `holder` while probing `probed`: on the common card design
// an idle UART with OUT2 on holds its line low and hides the other's request.
ShareResult testPair(PortIo& io, const PortState& holder, const PortState& probed) {
  drainUart(io, holder.base);
  writeUart(io, holder.base, MCR, holder.savedMcr | MCR_OUT2);
  uint8_t line = detectIrq(io, probed.base);
  writeUart(io, holder.base, MCR, holder.savedMcr & MCR_QUIET_MASK);
  return line != 0 ? Shareable : NonShareable;
}

}  // namespace

void testSharedIrqs(PortIo& io, PortTable& table) {
  for (PortIndex i = 1; i <= table.count; ++i) {
    const PortState& holder = table.ports[i];
    if (!holder.present || holder.irq == 0)
      continue;
    for (PortIndex j = 1; j <= table.count; ++j) {
      const PortState& probed = table.ports[j];
      if (j == i || !probed.present || probed.irq != holder.irq)
        continue;
      table.irqShare[i][j] = testPair(io, holder, probed);
    }
  }
}

}  // namespace zeltra
