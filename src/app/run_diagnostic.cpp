#include "app/run_diagnostic.h"

#include "hw/interrupt_controllers.h"
#include "loopback/data_loopback.h"
#include "loopback/signal_loopback.h"
#include "portlist/port_list.h"
#include "report/cp866.h"
#include "report/loopback_report.h"
#include "report/lpt_game_report.h"
#include "report/shared_irq_report.h"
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

// Everything of a run after its port-list step.
uint8_t runOnTheList(Platform& platform, ReportWriter& out, PortTable& table,
                     RunObserver* observer) {
  PortIo& io = platform.io;
  clearResults(table);
  notePhase(observer, RunPhase::Presence);
  probePorts(io, table);
  notePhase(observer, RunPhase::IrqAndFifo);
  detectIrqsAndFifos(io, table);
  notePhase(observer, RunPhase::SharedIrq);
  testSharedIrqs(io, table);
  notePhase(observer, RunPhase::Loopback);
  runLoopbackTests(io, table, observer);
  notePhase(observer, RunPhase::Restore);
  restorePorts(io, table);
  notePhase(observer, RunPhase::InterruptControllerEnd);
  finishInterruptControllers(io, platform.finalControllers);
  // Every port is put back, and the interrupt controllers left as the BIOS
  // expects, before the result sections are printed.
  notePhase(observer, RunPhase::Report);
  printStatusTable(out, table);
  printSharedIrqSection(out, table);
  printLoopbackSection(out, table);
  printParallelAndGamePorts(io, out);
  out.flush();
  return 0;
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
  ReportWriter out(platform.console, platform.control);
  // Zero-initialised: no constructor runs, so the DOS build needs none.
  PortTable table = {};
  printBanner(out);
  loadPortList(table, platform.portList, out, platform.portListObserver);
  return runOnTheList(platform, out, table, observer);
}

uint8_t runDiagnostic(Platform& platform, const PortTable& listed, const PortListOutcome& outcome,
                      RunObserver* observer) {
  ReportWriter out(platform.console, platform.control);
  PortTable table = {};
  printBanner(out);
  takePortList(table, listed, outcome, platform.portList, out);
  return runOnTheList(platform, out, table, observer);
}

}  // namespace zeltra
