// The command line of `zeltra`. The diagnostic takes no arguments; only the
// two conventional requests for help and version are understood, and they
// are answered without touching any hardware.
#pragma once

namespace zeltra::linux_host {

enum class Request {
  Run,      // no arguments: run the diagnostic
  Help,     // --help
  Version,  // --version
  Misused,  // anything else
};

// What the arguments ask for.
Request parseCommandLine(int argc, const char* const* argv);

// The text printed for --help.
const char* helpText();

// Exit code of a misused command line, as most Unix commands use it.
inline constexpr int kUsageExitCode = 2;

// Exit code when the ports cannot be reached.
inline constexpr int kNoAccessExitCode = 1;

}  // namespace zeltra::linux_host
