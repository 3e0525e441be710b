// Timer channel 0's OUT on IRQ 0: the BIOS runs the channel as a square
// wave with the full count, so the line is high for 32,768 clock pulses and
// low for as many, a rising edge every 54.9 ms.
#pragma once

#include "sim/bus/irq_line.h"
#include "sim/bus/scheduler.h"

namespace zeltra::sim {

class SystemTick {
 public:
  // Drives `line` from time 0 (high first, as after the count is loaded).
  SystemTick(Scheduler& scheduler, IrqLine& line);
  ~SystemTick();
  SystemTick(const SystemTick&) = delete;
  SystemTick& operator=(const SystemTick&) = delete;

 private:
  void scheduleNext();

  Scheduler& scheduler_;
  IrqLine& line_;
  int driver_;
  uint64_t halfPeriods_ = 0;
  Scheduler::EventId next_ = 0;
};

}  // namespace zeltra::sim
