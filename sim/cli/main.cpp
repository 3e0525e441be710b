// zeltra-sim: runs the diagnostic on a simulated PC and shows its report.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/run_diagnostic.h"
#include "platform/posix/encoded_standard_output.h"
#include "platform/posix/posix_port_list_file.h"
#include "platform/posix/skipped_line_notes.h"
#include "platform/posix/standard_descriptors.h"
#include "sim/cli/break_control.h"
#include "sim/cli/cli_options.h"
#include "sim/cli/run_figures.h"
#include "sim/cli/trace_outputs.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "sim/machine/presets.h"

namespace zeltra::sim::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int refuse(const std::string& message) {
  std::cerr << "zeltra-sim: " << message << "\n";
  return kUsageErrorExit;
}

// TALVIREN.CFG as the user knows it: in the run's directory, or bare when that
// is the current one.
std::string portListName(const std::string& directory) {
  if (directory == ".")
    return posix::kPortListFileName;
  return (fs::path(directory) / posix::kPortListFileName).lexically_normal().string();
}

int listMachines() {
  size_t width = 0;
  for (const Preset& preset : presets())
    width = std::max(width, preset.name.size());
  for (const Preset& preset : presets()) {
    std::cout << preset.name << std::string(width - preset.name.size() + 2, ' ') << preset.summary
              << "\n";
  }
  return 0;
}

int run(const CliOptions& options, Clock::time_point start) {
  // A directory opens as an empty file, which would read as a bare machine.
  std::error_code ignored;
  if (findPreset(options.machine) == nullptr && fs::is_directory(options.machine, ignored)) {
    return refuse(options.machine + ": is a directory, not a machine description");
  }
  LoadResult loaded = loadMachine(options.machine);
  if (!loaded)
    return refuse(loaded.error->describe());

  std::string error;
  TraceOutputs traces;
  if (!traces.open(options, *loaded.machine, error))
    return refuse(error);

  posix::EncodedStandardOutput standardOutput(options.encoding);
  posix::PosixPortListFile portList(options.directory.c_str());
  BreakControl control(options.breakAt);
  if (!control.install())
    return refuse(posix::PosixRunControl::kNotInstalled);

  Machine machine(*loaded.machine, traces.recorder());
  traces.attach(machine);
  RunFigures figures;
  figures.startupSeconds = secondsSince(start);

  // The simulated PC is a DOS PC: the BIOS programmed its controllers, and
  // the run leaves the masks as a PC BIOS sets them.
  Platform platform{machine.io(), standardOutput.console(), portList, control,
                    FinalControllerState::BiosMasks};
  posix::SkippedLineNotes skippedLines(portListName(options.directory));
  platform.portListObserver = &skippedLines;
  int exitCode;
  try {
    exitCode = runDiagnostic(platform, traces.runObserver());
  } catch (const RunEnded& ended) {
    exitCode = ended.exitCode;
  }

  figures.virtualTime = machine.now();
  figures.portAccesses = machine.bus().accesses();
  figures.operations = control.polls();
  figures.wallSeconds = secondsSince(start);
  std::vector<std::string> messages;
  bool written = traces.finish(machine.now(), messages);
  for (const std::string& message : messages)
    std::cerr << "zeltra-sim: " << message << "\n";
  if (options.stats)
    std::cerr << formatFigures(figures);
  return written ? exitCode : kFileNotWrittenExit;
}

}  // namespace

}  // namespace zeltra::sim::cli

int main(int argc, char** argv) {
  using namespace zeltra::sim::cli;
  auto start = Clock::now();
  if (!zeltra::posix::openNullOnClosedStandardDescriptors()) {
    std::cerr << "zeltra-sim: " << zeltra::posix::kNoNullForClosedDescriptors << "\n";
    return kUsageErrorExit;
  }
  ParseResult parsed = parseCommandLine(argc, argv, zeltra::posix::encodingOfEnvironment());
  if (const int* exitCode = std::get_if<int>(&parsed))
    return *exitCode;
  const CliOptions& options = std::get<CliOptions>(parsed);
  if (options.listMachines)
    return listMachines();
  return run(options, start);
}
