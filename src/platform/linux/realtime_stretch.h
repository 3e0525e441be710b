// What a Linux process can do in place of clearing the interrupt flag: a
// process may not execute cli/sti (the kernel grants iopl(3) through the I/O
// permission bitmap only, and cli faults), so the timed stretches run at the
// top real-time priority with the process's memory locked. Nothing else on
// the processor then runs before them, and no page fault lengthens them;
// hardware interrupts are still served, so a stretch can include their latency.
#pragma once

#include <sched.h>

namespace zeltra::linux_host {

class RealtimeStretch {
 public:
  // Records the scheduling policy the process runs under.
  RealtimeStretch();

  // Moves the process to SCHED_FIFO at the highest priority. Where that is
  // not permitted the process goes on as it was: the timing is then only as
  // good as the scheduler allows.
  void begin();

  // Returns to the policy recorded at construction, whether or not begin()
  // was called once, twice or not at all.
  void end();

 private:
  int normalPolicy_;
  sched_param normalParam_;
  bool raised_;
};

// Locks every present and future page of the process into memory, so no page
// fault can fall into a timed stretch. Silently does nothing where it is not
// permitted.
void lockMemory();

}  // namespace zeltra::linux_host
