// The console break of a POSIX process: SIGINT (Ctrl-C) and SIGQUIT
// (Ctrl-\, the terminal's nearest thing to Ctrl-Break) only note that a break
// came; the diagnostic acts on it at its next console or file operation.
#pragma once

#include "base/platform.h"

namespace zeltra::posix {

// True once SIGINT or SIGQUIT has arrived after PosixRunControl::install();
// process-wide. The console uses it to give up a write that a break
// interrupted, so that a stalled terminal or pipe cannot hold the run.
bool consoleBreakReceived();

class PosixRunControl : public RunControl {
 public:
  virtual ~PosixRunControl() = default;

  // Installs the SIGINT and SIGQUIT handlers, and ignores SIGPIPE so that a
  // closed pipe on standard output is a failed write, not the end of the
  // process. The handlers do not restart system calls: a break interrupts a
  // write that standard output holds up. Returns false when a handler could
  // not be installed.
  bool install();

  // True once SIGINT or SIGQUIT has arrived after install().
  bool breakPending() override;

  // Ends the process with this exit code through std::exit. A front end
  // that must tidy up first (close a trace) overrides it.
  [[noreturn]] void endRun(uint8_t exitCode) override;
};

}  // namespace zeltra::posix
