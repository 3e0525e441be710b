#include "typical_pc.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/run_diagnostic.h"
#include "sim/machine/machine_loader.h"

namespace zeltra::test {

void CountingPortIo::note() {
  if (sealed)
    ADD_FAILURE() << "a port access after the console break";
  ++accesses;
}

uint8_t CountingPortIo::inByte(uint16_t port) {
  note();
  return inner_.inByte(port);
}

void CountingPortIo::outByte(uint16_t port, uint8_t value) {
  note();
  inner_.outByte(port, value);
}

void CountingPortIo::disableInterrupts() {
  note();
  inner_.disableInterrupts();
}

void CountingPortIo::enableInterrupts() {
  note();
  inner_.enableInterrupts();
}

bool ChunkedConsole::write(const uint8_t* bytes, uint16_t length) {
  attempts.emplace_back(reinterpret_cast<const char*>(bytes), length);
  return FakeConsole::write(bytes, length);
}

bool WatchingRunControl::breakPending() {
  outputAtPoll.push_back(console_.output.size());
  accessesAtPoll.push_back(io_.accesses);
  if (file != nullptr)
    fileOperationsAtPoll.push_back(file->operations);
  bool now = static_cast<int>(outputAtPoll.size()) == breakAtPoll;
  if (now)
    io_.sealed = true;
  return now;
}

void WatchingRunControl::endRun(uint8_t exitCode) {
  throw RunEnded{exitCode};
}

MachineState stateOf(const sim::Machine& machine) {
  MachineState state;
  for (size_t k = 0; k < machine.description().serialPorts.size(); ++k)
    state.uarts.push_back(machine.uart(k));
  state.masterMask = machine.masterMask();
  state.slaveMask = machine.slaveMask();
  // Bits 4 and 5 of port 0x61 follow the refresh clock and timer 2's
  // output, which move with time; the machine's state is in bits 0 to 3.
  state.systemControl = machine.systemControl() & 0x0F;
  state.interruptsEnabled = machine.interruptsEnabled();
  return state;
}

namespace {

bool sameUart(const sim::UartState& a, const sim::UartState& b) {
  return a.answering == b.answering && a.divisor == b.divisor && a.ier == b.ier && a.lcr == b.lcr &&
         a.mcr == b.mcr && a.fcr == b.fcr && a.fifoEnabled == b.fifoEnabled && a.lsr == b.lsr &&
         a.msr == b.msr && a.scr == b.scr && a.intr == b.intr;
}

}  // namespace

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

const sim::MachineDescription& typicalDescription() {
  static const sim::MachineDescription description = [] {
    sim::LoadResult loaded = sim::loadMachine("typical");
    if (!loaded) {
      ADD_FAILURE() << loaded.error->describe();
      return sim::MachineDescription{};
    }
    return *loaded.machine;
  }();
  return description;
}

TypicalRun::TypicalRun(FakeConsole& console, PortListFile& file,
                       const sim::MachineDescription& description)
    : machine(description),
      io(machine.io()),
      control(console, io),
      platform{io, console, file, control} {}

int TypicalRun::run() {
  try {
    return runDiagnostic(platform);
  } catch (const RunEnded& end) {
    ended = true;
    return end.exitCode;
  }
}

}  // namespace zeltra::test
