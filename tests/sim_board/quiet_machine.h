// A machine description with nothing on it that moves by itself, for tests
// that drive the lines and the timer themselves.
#pragma once

#include "sim/machine/machine_description.h"

namespace zeltra::sim::test {

inline MachineDescription quietMachine() {
  MachineDescription d;
  d.name = "quiet";
  d.timerTicksOnIrq0 = false;
  d.masterMask = 0xFF;
  d.slaveMask = 0xFF;
  return d;
}

}  // namespace zeltra::sim::test
