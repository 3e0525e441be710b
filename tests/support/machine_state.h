// What a run leaves behind in a simulated PC: every UART's registers, both
// interrupt masks, the writable bits of port 0x61 and the interrupt flag.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/machine/machine.h"
#include "sim/machine/machine_description.h"

namespace zeltra::test {

struct MachineState {
  std::vector<sim::UartState> uarts;  // as the description lists the serial ports
  uint8_t masterMask = 0;
  uint8_t slaveMask = 0;
  // Bits 0 to 3 of port 0x61; bits 4 and 5 follow the refresh clock and
  // timer 2's output, which move with time.
  uint8_t systemControl = 0;
  bool interruptsEnabled = false;
};

// The state of the machine as it stands.
MachineState stateOf(const sim::Machine& machine);

bool operator==(const MachineState& a, const MachineState& b);
std::ostream& operator<<(std::ostream& os, const MachineState& state);

// Every UART register a driver set (divisor, LCR, MCR, IER) that differs
// from what the description says it was found with, one "UART 3F8: mcr 0B,
// now 03" per line; empty when all are as found.
std::string registersChanged(const sim::MachineDescription& found, const MachineState& now);

}  // namespace zeltra::test
