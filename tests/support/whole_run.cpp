#include "whole_run.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "app/run_diagnostic.h"
#include "code_page_text.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "sim/trace/trace_fanout.h"
#include "sim/trace/trace_text.h"
#include "sim/trace/trace_vcd.h"

namespace zeltra::test {

namespace {

// Counts every port access and interrupt-flag change on its way to the
// machine, and those that come after a poll reported the console break, and
// notes every port touched.
class CountingPortIo final : public PortIo {
 public:
  CountingPortIo(PortIo& inner, const FakeRunControl& control) : inner_(inner), control_(control) {}

  uint8_t inByte(uint16_t port) override {
    note();
    touched.set(port);
    return inner_.inByte(port);
  }
  void outByte(uint16_t port, uint8_t value) override {
    note();
    touched.set(port);
    inner_.outByte(port, value);
  }
  void beginUninterrupted() override {
    note();
    innerSection_.emplace(inner_);
  }
  void endUninterrupted() override {
    note();
    innerSection_.reset();
  }

  uint64_t accesses = 0;
  uint64_t afterBreak = 0;
  std::bitset<0x10000> touched;

 private:
  void note() {
    ++accesses;
    if (control_.breakTaken)
      ++afterBreak;
  }

  PortIo& inner_;
  std::optional<UninterruptedSection> innerSection_;
  const FakeRunControl& control_;
};

// The text trace and the waveform file, seen by the machine as one recorder.
struct Traces {
  std::ostringstream textOut;
  std::ostringstream vcdOut;
  sim::TextTrace text{textOut};
  sim::VcdTrace vcd{vcdOut};
  sim::FanoutRecorder both;

  Traces() {
    both.add(&text);
    both.add(&vcd);
  }
};

sim::MachineDescription loaded(sim::LoadResult result) {
  if (!result)
    throw std::runtime_error(result.error->describe());
  return *result.machine;
}

}  // namespace

sim::MachineDescription machineNamed(const std::string& presetOrPath) {
  return loaded(sim::loadMachine(presetOrPath));
}

sim::MachineDescription machineFromToml(const std::string& toml) {
  return loaded(sim::parseMachine(toml, "test.toml"));
}

std::string portListFor(const sim::MachineDescription& machine) {
  std::string list;
  for (const sim::SerialPortConfig& port : machine.serialPorts) {
    char line[8];
    std::snprintf(line, sizeof line, "%X\r\n", port.base);
    list += line;
  }
  return list;
}

std::string WholeRun::text() const {
  return cp866ToUtf8(report);
}

std::vector<std::string> WholeRun::lines() const {
  const std::string utf8 = text();
  std::vector<std::string> result;
  size_t from = 0;
  for (size_t end = utf8.find("\r\n"); end != std::string::npos; end = utf8.find("\r\n", from)) {
    result.push_back(utf8.substr(from, end - from));
    from = end + 2;
  }
  return result;
}

WholeRun runWhole(const sim::MachineDescription& description, const RunOptions& options) {
  std::optional<Traces> traces;
  if (options.trace)
    traces.emplace();
  sim::Machine machine(description, traces ? &traces->both : nullptr);

  FakeConsole console;
  console.characterDevice = options.characterDevice;
  console.failAtWrite = options.failAtWrite;
  console.failForever = options.failForever;
  FakePortListFile memoryFile;
  memoryFile.content = options.portList;
  FakeRunControl control;
  control.breakAtPoll = options.breakAtPoll;
  CountingPortIo io(machine.io(), control);
  control.observe = [&] {
    return PollRecord{console.output.size(), io.accesses, memoryFile.operations};
  };
  PortListFile& file = options.file != nullptr ? *options.file : memoryFile;
  FakePortListObserver observer;
  Platform platform{io, console, file, control, options.finalControllers};
  platform.portListObserver = &observer;

  WholeRun run;
  run.before = stateOf(machine);
  try {
    if (options.readListFirst) {
      PortTable listed = {};
      const PortListOutcome outcome = readPortList(listed, file, nullptr, &observer);
      run.exitCode = runDiagnostic(platform, listed, outcome);
    } else {
      run.exitCode = runDiagnostic(platform);
    }
  } catch (const RunEnded& ended) {
    run.exitCode = ended.exitCode;
    run.endedByBreak = true;
  }
  run.after = stateOf(machine);
  run.virtualTime = machine.now();
  run.report = console.output;
  run.attempts = console.attempts;
  run.portList = memoryFile.content;
  run.fileOperations = memoryFile.operations;
  run.skippedLines = observer.heard;
  run.polls = control.record;
  run.portAccesses = io.accesses;
  run.accessesAfterBreak = io.afterBreak;
  run.portsTouched = io.touched;
  if (traces) {
    traces->vcd.finish();
    run.textTrace = traces->textOut.str();
    run.vcd = traces->vcdOut.str();
  }
  return run;
}

}  // namespace zeltra::test
