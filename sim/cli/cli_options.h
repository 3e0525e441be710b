// The command line of zeltra-sim: what to simulate, where the run's current
// directory is, how the report is encoded and what to record besides it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/cli/svg_window.h"

#include "platform/posix/report_encoding.h"

namespace zeltra::sim::cli {

using posix::ReportEncoding;

struct CliOptions {
  std::string machine = "typical";  // a preset name or a TOML file
  bool listMachines = false;
  std::string directory = ".";  // where TALVIREN.CFG is read and written
  ReportEncoding encoding = ReportEncoding::Cp866;
  std::string traceFile;              // empty: no text trace
  std::string vcdFile;                // empty: no waveform
  std::string svgFile;                // empty: no timing diagram
  std::vector<std::string> svgPorts;  // as traces name them ("COM1"); empty: every port
  SvgWindow svgWindow;                // empty: the whole run
  bool stats = false;
  uint64_t breakAt = 0;  // 1-based console or file operation; 0: never
};

// What parsing decided: run with these options, or end at once with this
// exit code (after --help, --version or a usage error, already reported).
using ParseResult = std::variant<CliOptions, int>;

// Parses the command line; without --encoding the report takes
// `localeEncoding`, the one the locale asks for.
ParseResult parseCommandLine(int argc, char** argv, ReportEncoding localeEncoding);

// The exit code for a usage error or a machine description that cannot be used.
inline constexpr int kUsageErrorExit = 2;

// The exit code when the run went to its end or to a break, but a trace,
// waveform or diagram file could not be written in full.
inline constexpr int kFileNotWrittenExit = 3;

}  // namespace zeltra::sim::cli
