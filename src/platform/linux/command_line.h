// The command line of `zeltra`. The diagnostic itself takes its ports from
// TALVIREN.CFG; the options only say how the report is encoded and whether
// to run on ports the kernel is using. --help and --version are answered
// without touching any hardware.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/report_encoding.h"

namespace zeltra::linux_host {

enum class Action {
  Run,      // run the diagnostic
  Help,     // --help
  Version,  // --version
  Misused,  // anything else
};

struct CommandLine {
  Action action = Action::Run;
  bool force = false;                             // --force
  std::optional<posix::ReportEncoding> encoding;  // --encoding; nothing: the locale's
  std::string problem;                            // Misused: what is wrong, one sentence
};

// What the arguments ask for. --help and --version stand alone; --force and
// --encoding NAME (or --encoding=NAME) may come in any order, once each.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text printed for --help.
const char* helpText();

// Exit code of a misused command line, as most Unix commands use it.
inline constexpr int kUsageExitCode = 2;

// Exit code when the run cannot start: no access to the ports, or a port the
// kernel is using or another device has claimed.
inline constexpr int kNoAccessExitCode = 1;

}  // namespace zeltra::linux_host
