#include "report/loopback_report.h"

#include "hw/interval_timer.h"
#include "hw/uart_registers.h"
#include "report/cp866.h"

namespace zeltra {

namespace {

// Width of the RXD-TXD baud cell, followed by two blanks.
constexpr uint8_t kBaudWidth = 6;

// A signal cell: the word under its column name, 8 or 7 characters wide.
void signalCell(ReportWriter& out, bool ok, bool wide) {
  if (wide) {
    out.text(ok ? CP866("  есть  ") : CP866("  нет   "));
  } else {
    out.text(ok ? CP866(" есть  ") : CP866(" нет   "));
  }
}

}  // namespace

void printLoopbackSection(ReportWriter& out, const PortTable& table) {
  out.text(CP866("-- Check ports by loopback--"));
  out.endLine();
  out.text(CP866("COM  RXD-TXD CTS-RTS DTR-DSR DTR-CD DTR-RI"));
  out.endLine();
  for (PortIndex i = 1; i <= table.count; ++i) {
    const PortState& port = table.ports[i];
    if (!port.present)
      continue;
    out.text(CP866("COM"));
    out.number(i);
    out.text(CP866(" "));
    if (port.loopbackDivisor != 0) {
      out.number(kUartBaudClock / port.loopbackDivisor, kBaudWidth);
      out.text(CP866("  "));
    } else {
      out.text(CP866("  нет   "));
    }
    signalCell(out, port.rtsCtsOk, true);
    signalCell(out, port.dtrDsrOk, true);
    signalCell(out, port.dtrDcdOk, false);
    signalCell(out, port.dtrRiOk, false);

    const bool dataOk = port.loopbackDivisor != 0;
    const bool allOk = dataOk && port.rtsCtsOk && port.dtrDsrOk && port.dtrRiOk && port.dtrDcdOk;
    const bool anyOk = dataOk || port.rtsCtsOk || port.dtrDsrOk || port.dtrRiOk || port.dtrDcdOk;
    if (allOk) {
      out.text(CP866("Порт исправен. "));
      out.microseconds(ticksToHundredthsOfMicrosecond(port.dtrDelayTicks));
      out.text(CP866("/"));
      out.microseconds(ticksToHundredthsOfMicrosecond(port.rtsDelayTicks));
      out.text(CP866(" мкс"));
    } else if (anyOk) {
      out.text(CP866("Не все исправно. "));
    } else {
      out.text(CP866("Заглушка отсутствует"));
    }
    out.endLine();
  }
}

}  // namespace zeltra
