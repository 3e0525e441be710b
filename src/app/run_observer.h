// A window on the run for a host that follows it: told when each phase
// begins, the simulated PC's timing diagram notes the time, and zeltra on
// Linux brings its journal of the ports up to date. It never touches a port,
// writes to standard output or changes a result.
#pragma once

#include <stdint.h>

namespace zeltra {

enum class RunPhase : uint8_t {
  Presence,                // presence test, snapshot and quiet state of every port
  IrqAndFifo,              // IRQ line and FIFO detection
  SharedIrq,               // shared-IRQ test of every pair on one line
  Loopback,                // the loopback tests, port by port
  DataLoopback,            // one port's loopback: byte echo and baud sweep
  SignalLoopback,          // one port's loopback: modem lines through the plug
  Restore,                 // the snapshot written back
  InterruptControllerEnd,  // the interrupt controllers' end state
  Report,                  // the report sections, the parallel and game ports probed last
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
