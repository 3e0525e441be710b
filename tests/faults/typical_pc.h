// The typical simulated PC as a bench for whole runs under faults: the run's
// port accesses counted, its console and file operations watched, and the
// machine's state taken after the run for comparison with a clean run.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/platform.h"
#include "fake_host.h"
#include "sim/machine/machine.h"

namespace zeltra::test {

// Counts every port access and interrupt-flag change on its way to the
// machine, and fails the test if one comes after `sealed` is set.
class CountingPortIo final : public PortIo {
 public:
  explicit CountingPortIo(PortIo& inner) : inner_(inner) {}

  uint8_t inByte(uint16_t port) override;
  void outByte(uint16_t port, uint8_t value) override;
  void disableInterrupts() override;
  void enableInterrupts() override;

  uint64_t accesses = 0;
  bool sealed = false;  // set when a console break is taken

 private:
  void note();
  PortIo& inner_;
};

// A console that keeps every write apart, so a report can be cut where a
// write failed.
class ChunkedConsole final : public FakeConsole {
 public:
  bool write(const uint8_t* bytes, uint16_t length) override;
  std::vector<std::string> attempts;  // what each write() call was given
};

// Breaks at a chosen poll; notes at every poll how much output and how many
// port accesses there were, and seals the port I/O when it breaks.
class WatchingRunControl final : public RunControl {
 public:
  WatchingRunControl(const FakeConsole& console, CountingPortIo& io) : console_(console), io_(io) {}

  bool breakPending() override;
  [[noreturn]] void endRun(uint8_t exitCode) override;

  int breakAtPoll = 0;                     // 1-based; 0 never
  const FakePortListFile* file = nullptr;  // watched when set
  std::vector<size_t> outputAtPoll;
  std::vector<uint64_t> accessesAtPoll;
  std::vector<int> fileOperationsAtPoll;  // when a file is watched

 private:
  const FakeConsole& console_;
  CountingPortIo& io_;
};

// What a run leaves behind in the machine: every UART, both masks, the
// writable bits of port 0x61 and the interrupt flag.
struct MachineState {
  std::vector<sim::UartState> uarts;
  uint8_t masterMask = 0;
  uint8_t slaveMask = 0;
  uint8_t systemControl = 0;
  bool interruptsEnabled = false;
};

MachineState stateOf(const sim::Machine& machine);
bool operator==(const MachineState& a, const MachineState& b);
std::ostream& operator<<(std::ostream& os, const MachineState& state);

// The "typical" preset: COM1 16550A with a plug, COM2 16450, LPT1, a game port.
const sim::MachineDescription& typicalDescription();

// One run of the diagnostic on a fresh typical PC (or the PC described) with
// the given console and port-list file.
struct TypicalRun {
  TypicalRun(FakeConsole& console, PortListFile& file,
             const sim::MachineDescription& description = typicalDescription());

  // Runs to the end or to a console break; the exit code either way, and
  // `ended` tells which.
  int run();

  bool ended = false;  // the run ended through RunControl::endRun
  sim::Machine machine;
  CountingPortIo io;
  WatchingRunControl control;
  Platform platform;
};

}  // namespace zeltra::test
