// The console break of a POSIX process. SIGINT (Ctrl-C), SIGQUIT (Ctrl-\, the
// terminal's nearest thing to Ctrl-Break), SIGTERM (kill, a shutdown), SIGHUP
// (the terminal or ssh session went away) and SIGTSTP (Ctrl-Z) only note that
// a break came; the diagnostic acts on it at its next console or file
// operation, which is never between the first port access to a UART and the
// last write that restores it. So no stop, hang-up or termination that a
// program can catch leaves a UART mid-test: the run ends with 255 once the
// hardware is as it was found. A SIGHUP that the process inherited as
// ignored (`nohup zeltra > report.txt &`) stays ignored.
//
// SIGTTOU and SIGTTIN keep their default, stopping the process: the kernel
// raises them only at a terminal write or read, and the diagnostic writes
// only at console operations and reads nothing, so the stop falls where the
// hardware is already as found, and `fg` goes on with the report.
#pragma once

#include <signal.h>

#include "base/platform.h"

namespace zeltra::posix {

// The signals that count as a console break.
inline constexpr int kBreakSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

// True once a break signal has arrived after PosixRunControl::install();
// process-wide. The console uses it to give up a write that a break
// interrupted, so that a stalled terminal or pipe cannot hold the run.
bool consoleBreakReceived();

class PosixRunControl : public RunControl {
 public:
  virtual ~PosixRunControl() = default;

  // Installs the handlers of the break signals, and ignores SIGPIPE and
  // SIGXFSZ so that a closed pipe on standard output, or a file grown to the
  // size limit, is a failed write, not the end of the process. The handlers
  // do not restart system calls: a break interrupts a write that standard
  // output holds up. Returns false when a handler could not be installed.
  bool install();

  // What a program says, after its name, when install() failed.
  static constexpr char kNotInstalled[] = "cannot install the console-break handlers";

  // True once a break signal has arrived after install().
  bool breakPending() override;

  // Ends the process with this exit code through std::exit. A front end
  // that must tidy up first (close a trace) overrides it.
  [[noreturn]] void endRun(uint8_t exitCode) override;
};

}  // namespace zeltra::posix
