// A window on the run for a host that shows it against time (the simulated
// PC's timing diagram): told when each phase begins, it may note the time,
// but it never touches a port, writes output or changes a result.
#pragma once

#include <stdint.h>

namespace zeltra {

enum class RunPhase : uint8_t {
  Presence,                // C: presence test, snapshot and quiet state
  IrqAndFifo,              // D: IRQ line and FIFO detection
  SharedIrq,               // E: shared-IRQ test of every pair on one line
  Loopback,                // F: the loopback tests, port by port
  DataLoopback,            // F, one port: byte echo and baud sweep
  SignalLoopback,          // F, one port: modem lines through the plug
  Restore,                 // G: the snapshot written back
  InterruptControllerEnd,  // H: the master controller's end sequence
  Report,                  // I to L: the report, with the parallel and game ports
};

class RunObserver {
 public:
  // `phase` begins now; `base` is the UART under test for the two halves of
  // one port's loopback test, 0 for the phases that cover every port.
  virtual void phaseBegins(RunPhase phase, uint16_t base) = 0;

 protected:
  ~RunObserver() = default;
};

}  // namespace zeltra
