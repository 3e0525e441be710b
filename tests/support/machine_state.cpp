#include "machine_state.h"

#include <cstdio>

namespace zeltra::test {

namespace {

bool sameUart(const sim::UartState& a, const sim::UartState& b) {
  return a.answering == b.answering && a.divisor == b.divisor && a.ier == b.ier && a.lcr == b.lcr &&
         a.mcr == b.mcr && a.fcr == b.fcr && a.fifoEnabled == b.fifoEnabled && a.lsr == b.lsr &&
         a.msr == b.msr && a.scr == b.scr && a.intr == b.intr;
}

std::string uartAt(uint16_t base) {
  char name[16];
  std::snprintf(name, sizeof name, "UART %X: ", base);
  return name;
}

void noteChange(std::string& changes, uint16_t base, const char* name, unsigned found,
                unsigned now) {
  if (found == now)
    return;
  char values[48];
  std::snprintf(values, sizeof values, "%s %02X, now %02X\n", name, found, now);
  changes += uartAt(base) + values;
}

}  // namespace

MachineState stateOf(const sim::Machine& machine) {
  MachineState state;
  for (size_t k = 0; k < machine.description().serialPorts.size(); ++k)
    state.uarts.push_back(machine.uart(k));
  state.masterMask = machine.masterMask();
  state.slaveMask = machine.slaveMask();
  state.systemControl = machine.systemControl() & 0x0F;
  state.interruptsEnabled = machine.interruptsEnabled();
  return state;
}

bool operator==(const MachineState& a, const MachineState& b) {
  if (a.uarts.size() != b.uarts.size())
    return false;
  for (size_t k = 0; k < a.uarts.size(); ++k) {
    if (!sameUart(a.uarts[k], b.uarts[k]))
      return false;
  }
  return a.masterMask == b.masterMask && a.slaveMask == b.slaveMask &&
         a.systemControl == b.systemControl && a.interruptsEnabled == b.interruptsEnabled;
}

std::ostream& operator<<(std::ostream& os, const MachineState& state) {
  char line[160];
  for (size_t k = 0; k < state.uarts.size(); ++k) {
    const sim::UartState& u = state.uarts[k];
    std::snprintf(line, sizeof line,
                  "uart%zu{answering=%d divisor=%u ier=%02X lcr=%02X mcr=%02X fcr=%02X fifo=%d "
                  "lsr=%02X msr=%02X scr=%02X intr=%d} ",
                  k, u.answering, u.divisor, u.ier, u.lcr, u.mcr, u.fcr, u.fifoEnabled, u.lsr,
                  u.msr, u.scr, u.intr);
    os << line;
  }
  std::snprintf(line, sizeof line, "master=%02X slave=%02X port61=%02X IF=%d", state.masterMask,
                state.slaveMask, state.systemControl, state.interruptsEnabled);
  return os << line;
}

std::string registersChanged(const sim::MachineDescription& found, const MachineState& now) {
  std::string changes;
  for (size_t k = 0; k < found.serialPorts.size(); ++k) {
    const sim::SerialPortConfig& port = found.serialPorts[k];
    if (k >= now.uarts.size()) {
      changes += uartAt(port.base) + "not in the machine\n";
      continue;
    }
    const sim::UartState& uart = now.uarts[k];
    noteChange(changes, port.base, "divisor", port.registers.divisor, uart.divisor);
    noteChange(changes, port.base, "lcr", port.registers.lcr, uart.lcr);
    noteChange(changes, port.base, "mcr", port.registers.mcr, uart.mcr);
    noteChange(changes, port.base, "ier", port.registers.ier, uart.ier);
  }
  return changes;
}

}  // namespace zeltra::test
