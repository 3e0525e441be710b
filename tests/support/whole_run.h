// One whole run of the diagnostic on a simulated PC, the one way a test runs
// it: a machine, a port list and how standard output and the console break
// behave go in; the report, the exit code, the machine's state before and
// after, what had happened at each console and file operation, and the
// traces come out.
//
//   WholeRun run = runWhole(machineNamed("typical"), {.portList = "3F8\r\n"});
//   EXPECT_THAT(run.lines(), Contains("IRQ4 использует только COM1"));
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/platform.h"
#include "fake_host.h"
#include "machine_state.h"
#include "sim/machine/machine_description.h"

namespace zeltra::test {

// A preset by its name, or a description file by its path; throws
// std::runtime_error with the loader's message when neither loads.
sim::MachineDescription machineNamed(const std::string& presetOrPath);

// A machine from a description in TOML text; throws like machineNamed.
sim::MachineDescription machineFromToml(const std::string& toml);

// TALVIREN.CFG listing every serial port of the description in its order,
// "3F8\r\n2F8\r\n".
std::string portListFor(const sim::MachineDescription& machine);

struct RunOptions {
  // TALVIREN.CFG as the run finds it, held in memory; nullopt: no such file.
  std::optional<std::string> portList = std::nullopt;
  // A real port-list file layer to use instead of the one in memory.
  PortListFile* file = nullptr;
  bool characterDevice = true;  // standard output is a screen, not a file
  int failAtWrite = 0;          // 1-based console write that fails; 0 none
  bool failForever = false;     // that write and every later one fail
  int breakAtPoll = 0;          // 1-based console-break poll that reports a break; 0 none
  bool trace = false;           // keep the text trace and the waveform file
  // What the end of the run leaves in the 8259A pair: as a PC BIOS sets the
  // masks (DOS), or both as found (a kernel owns them).
  FinalControllerState finalControllers = FinalControllerState::BiosMasks;
  // Read the port list before the run, as zeltra on Linux does, and give
  // the run the list read, instead of letting the run read it.
  bool readListFirst = false;
};

struct WholeRun {
  int exitCode = -1;
  bool endedByBreak = false;  // the run ended through RunControl::endRun

  std::string report;                 // CP866 bytes that reached standard output
  std::vector<std::string> attempts;  // what each console write was given, failed or not

  std::optional<std::string> portList;  // the in-memory TALVIREN.CFG after the run
  int fileOperations = 0;               // on the in-memory file
  std::vector<HeardLine> skippedLines;  // the port-list lines the run skipped

  std::vector<PollRecord> polls;      // what had happened by each console-break poll
  uint64_t portAccesses = 0;          // reads, writes and interrupt-flag changes
  uint64_t accessesAfterBreak = 0;    // any of those after a poll reported a break
  std::bitset<0x10000> portsTouched;  // every port read or written

  MachineState before;  // as the machine was built
  MachineState after;
  sim::Time virtualTime = 0;

  std::string textTrace;  // with RunOptions::trace
  std::string vcd;

  // The report in UTF-8.
  std::string text() const;
  // The report's lines in UTF-8, each without its CR LF; a last piece that
  // lacks its CR LF is left out.
  std::vector<std::string> lines() const;
};

// Builds the machine, runs the diagnostic on it to its end or to the console
// break, and takes everything a test reads.
WholeRun runWhole(const sim::MachineDescription& machine, const RunOptions& options = {});

}  // namespace zeltra::test
