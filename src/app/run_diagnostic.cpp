#include "app/run_diagnostic.h"

#include "hw/interrupt_controllers.h"
#include "loopback/data_loopback.h"
#include "loopback/signal_loopback.h"
#include "portlist/port_list.h"
#include "report/cp866.h"
#include "report/loopback_report.h"
#include "report/lpt_game_report.h"
#include "report/status_table.h"
#include "uart/irq_detection.h"
#include "uart/shared_irq.h"
#include "uart/uart_presence.h"

namespace zeltra {

namespace {

void notePhase(RunObserver* observer, RunPhase phase, uint16_t base = 0) {
  if (observer != nullptr)
    observer->phaseBegins(phase, base);
}

}  // namespace

void printBanner(ReportWriter& out) {
  out.text(CP866("ZELTRA the check."));
  out.endLine();
  out.text(CP866("-- Detected ports, irqs and FIFO ability --"));
  out.endLine();
}

void runLoopbackTests(PortIo& io, PortTable& table, RunObserver* observer) {
  for (PortIndex i = 1; i <= table.count; ++i) {
    if (!table.ports[i].present)
      continue;
    notePhase(observer, RunPhase::DataLoopback, table.ports[i].base);
    testDataLoopback(io, table, i);
    notePhase(observer, RunPhase::SignalLoopback, table.ports[i].base);
    testSignalLoopback(io, table, i);
  }
}

uint8_t runDiagnostic(Platform& platform, RunObserver* observer) {
  PortIo& io = platform.io;
  ReportWriter out(platform.console, platform.control);
  // Zero-initialised: no constructor runs, so the DOS build needs none.
  PortTable table = {};

  printBanner(out);
  loadPortList(table, platform.portList, out);  // A
  clearResults(table);                          // B
  notePhase(observer, RunPhase::Presence);
  probePorts(io, table);  // C
  notePhase(observer, RunPhase::IrqAndFifo);
  detectIrqsAndFifos(io, table);  // D
  notePhase(observer, RunPhase::SharedIrq);
  testSharedIrqs(io, table);  // E
  notePhase(observer, RunPhase::Loopback);
  runLoopbackTests(io, table, observer);  // F
  notePhase(observer, RunPhase::Restore);
  restorePorts(io, table);  // G
  notePhase(observer, RunPhase::InterruptControllerEnd);
  finishInterruptControllers(io);  // H
  notePhase(observer, RunPhase::Report);
  printStatusTable(out, table);        // I
  printSharedIrqSection(out, table);   // J
  printLoopbackSection(out, table);    // K
  printParallelAndGamePorts(io, out);  // L
  out.flush();
  return 0;
}

}  // namespace zeltra
