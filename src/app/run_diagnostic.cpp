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

void printBanner(ReportWriter& out) {
  out.text(CP866("ZELTRA the check."));
  out.endLine();
  out.text(CP866("-- Detected ports, irqs and FIFO ability --"));
  out.endLine();
}

void runLoopbackTests(PortIo& io, PortTable& table) {
  for (PortIndex i = 1; i <= table.count; ++i) {
    if (!table.ports[i].present)
      continue;
    testDataLoopback(io, table, i);
    testSignalLoopback(io, table, i);
  }
}

uint8_t runDiagnostic(Platform& platform) {
  PortIo& io = platform.io;
  ReportWriter out(platform.console, platform.control);
  // Zero-initialised: no constructor runs, so the DOS build needs none.
  PortTable table = {};

  printBanner(out);
  loadPortList(table, platform.portList, out);                // A
  clearResults(table);                                        // B
  probePorts(io, table);                                      // C
  detectIrqsAndFifos(io, table);                              // D
  testSharedIrqs(io, table);                                  // E
  runLoopbackTests(io, table);                                // F
  restorePorts(io, table);                                    // G
  finishInterruptControllers(io, platform.finalControllers);  // H
  printStatusTable(out, table);                               // I
  printSharedIrqSection(out, table);                          // J
  printLoopbackSection(out, table);                           // K
  printParallelAndGamePorts(io, out);                         // L
  out.flush();
  return 0;
}

}  // namespace zeltra
