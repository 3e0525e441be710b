#include "report/shared_irq_report.h"

#include "report/cp866.h"

namespace zeltra {

namespace {

// One line per tested pair: whether port i with OUT2 raised let port j's
// interrupt through on their shared line.
void pairLine(ReportWriter& out, const PortTable& table, PortIndex i, PortIndex j) {
  out.text(CP866("активация OUT2 на COM"));
  out.number(i);
  if (table.irqShare[i][j] == Shareable) {
    out.text(CP866(" не мешает работать IRQ"));
  } else {
    out.text(CP866(" не дает работать IRQ"));
  }
  out.number(table.ports[i].irq);
  out.text(CP866(" на COM"));
  out.number(j);
  out.text(table.irqShare[i][j] == Shareable ? CP866(" -> shareable") : CP866(" -> non-shareable"));
  out.endLine();
}

}  // namespace

void printSharedIrqSection(ReportWriter& out, const PortTable& table) {
  out.text(CP866("-- Check shared IRQ --"));
  out.endLine();
  for (PortIndex i = 1; i <= table.count; ++i) {
    const PortState& port = table.ports[i];
    if (!port.present)
      continue;
    if (port.irq == 0) {
      out.text(CP866("COM"));
      out.number(i);
      out.text(CP866(" не работает IRQ!"));
      out.endLine();
      continue;
    }
    uint8_t partners = 0;
    for (PortIndex j = 1; j <= table.count; ++j) {
      if (j == i || !table.ports[j].present || table.ports[j].irq != port.irq)
        continue;
      ++partners;
      pairLine(out, table, i, j);
    }
    if (partners == 0) {
      out.text(CP866("IRQ"));
      out.number(port.irq);
      out.text(CP866(" использует только COM"));
      out.number(i);
      out.endLine();
    }
  }
}

}  // namespace zeltra
