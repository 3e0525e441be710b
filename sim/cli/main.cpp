// zeltra-sim: runs the diagnostic on a simulated PC and shows its report.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/run_diagnostic.h"
#include "break_control.h"
#include "cli_options.h"
#include "machine.h"
#include "machine_source.h"
#include "run_figures.h"
#include "stand_in/host_platform.h"
#include "trace_outputs.h"
#include "utf8_console.h"

namespace zeltra::sim::cli {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int usageError(const std::string& message) {
  std::cerr << "zeltra-sim: " << message << "\n";
  return kUsageErrorExit;
}

int listMachines() {
  std::vector<PresetLine> presets = presetLines();
  size_t width = 0;
  for (const PresetLine& preset : presets)
    width = std::max(width, preset.name.size());
  for (const PresetLine& preset : presets) {
    std::cout << preset.name << std::string(width - preset.name.size() + 2, ' ') << preset.summary
              << "\n";
  }
  return 0;
}

int run(const CliOptions& options, Clock::time_point start) {
  auto loaded = loadDescription(options.machine);
  if (const std::string* error = std::get_if<std::string>(&loaded))
    return usageError(*error);
  const MachineDescription& description = std::get<MachineDescription>(loaded);

  std::string error;
  TraceOutputs traces;
  if (!traces.open(options.traceFile, options.vcdFile, error))
    return usageError(error);

  HostConsole stdoutConsole;
  std::unique_ptr<Utf8Console> utf8;
  Console* console = &stdoutConsole;
  if (options.encoding == Encoding::Utf8) {
    utf8 = Utf8Console::open(stdoutConsole, error);
    if (!utf8)
      return usageError(error);
    console = utf8.get();
  }
  HostPortListFile portList(options.directory);
  HostRunControl host;
  BreakControl control(host, options.breakAt);

  Machine machine(description, traces.recorder());
  RunFigures figures;
  figures.startupSeconds = secondsSince(start);

  Platform platform{machine.io(), *console, portList, control};
  int exitCode;
  try {
    exitCode = runDiagnostic(platform);
  } catch (const RunEnded& ended) {
    exitCode = ended.exitCode;
  }

  figures.virtualTime = machine.now();
  figures.portAccesses = machine.bus().accesses();
  figures.operations = control.polls();
  figures.wallSeconds = secondsSince(start);
  if (!traces.finish(machine.now(), error))
    std::cerr << "zeltra-sim: " << error << "\n";
  if (options.stats)
    std::cerr << formatFigures(figures);
  return exitCode;
}

}  // namespace

}  // namespace zeltra::sim::cli

int main(int argc, char** argv) {
  using namespace zeltra::sim::cli;
  auto start = Clock::now();
  // A reader that goes away makes the write fail, as a printer going off
  // line does on a real PC: the diagnostic notes it and runs to its end.
  signal(SIGPIPE, SIG_IGN);
  ParseResult parsed = parseCommandLine(argc, argv, isatty(STDOUT_FILENO) == 1);
  if (const int* exitCode = std::get_if<int>(&parsed))
    return *exitCode;
  const CliOptions& options = std::get<CliOptions>(parsed);
  if (options.listMachines)
    return listMachines();
  return run(options, start);
}
