#include "report/status_table.h"

#include "base/hex_text.h"
#include "hw/uart_registers.h"
#include "report/cp866.h"

namespace zeltra {

namespace {

constexpr uint8_t kBaudWidth = 7;

// The OUT2 and OUT1 columns are five characters wide, the rest four.
void wideFlag(ReportWriter& out, bool on) {
  out.text(on ? " on  " : " off ");
}
void narrowFlag(ReportWriter& out, bool on) {
  out.text(on ? " on " : " off");
}

void baudCell(ReportWriter& out, uint16_t divisor) {
  // A divisor of 0 cannot be divided by; the cell shows dots instead.
  if (divisor == 0) {
    out.text(" ......");
    return;
  }
  out.number(kUartBaudClock / divisor, kBaudWidth);
}

// The ports whose IRQ stayed hidden while this port's OUT2 was raised.
void blockedList(ReportWriter& out, const PortTable& table, PortIndex i) {
  for (PortIndex j = 1; j <= table.count; ++j) {
    if (table.irqShare[i][j] != NonShareable)
      continue;
    out.text(CP866("!блокирует IRQ на COM"));
    out.number(j);
    out.text(" ");
  }
}

void row(ReportWriter& out, const PortTable& table, PortIndex i) {
  const PortState& port = table.ports[i];
  out.text("COM");
  out.number(i);
  out.text(" ");
  out.text(hexWord(port.base).chars);
  out.text("  ");
  out.text(hexByte(port.irq).chars);
  out.text(port.hasFifo ? CP866(" есть") : CP866(" нет "));
  baudCell(out, port.savedDivisor);

  bool out2 = port.savedMcr & MCR_OUT2;
  wideFlag(out, out2);
  if (out2 && port.irq != 0)
    blockedList(out, table, i);
  wideFlag(out, port.savedMcr & MCR_OUT1);
  narrowFlag(out, port.savedMcr & MCR_RTS);
  narrowFlag(out, port.savedMcr & MCR_DTR);
  // The modem-status columns run DCD, DSR, CTS, RI, not in bit order.
  narrowFlag(out, port.savedMsr & MSR_DCD);
  narrowFlag(out, port.savedMsr & MSR_DSR);
  narrowFlag(out, port.savedMsr & MSR_CTS);
  narrowFlag(out, port.savedMsr & MSR_RI);
  narrowFlag(out, port.savedMcr & MCR_LOOP);
  // MCR bits 7 to 4 as one digit: LOOP again, and whatever lies above it.
  out.text(" ");
  out.text(hexDigit(static_cast<uint8_t>(port.savedMcr >> 4)).chars);
  out.endLine();
}

}  // namespace

void printStatusTable(ReportWriter& out, const PortTable& table) {
  out.text("Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc");
  out.endLine();
  for (PortIndex i = 1; i <= table.count; ++i) {
    if (table.ports[i].present)
      row(out, table, i);
  }
}

}  // namespace zeltra
