// The console break and the end of the run under DOS. DOS notices Ctrl-C and
// Ctrl-Break at its own console and file calls and then calls int 23h; our
// handler only records the break, so the program acts on it at its next
// console or file operation, after the output written so far is flushed.
#pragma once

#include <stdint.h>

#include "base/platform.h"

namespace zeltra::dos {

// Points int 23h (console break) and int 24h (critical error) at our
// handlers. The break handler records the break and lets DOS go on; the
// critical-error handler answers "fail", so the DOS call returns an error
// and the user is never asked "Abort, Retry, Fail?". DOS puts both vectors
// back from the program segment prefix when the program ends.
//
// DOS goes on by making the interrupted call again from its start. That is
// harmless where it looks for a break at the start of a call; but while it
// writes to a character device it looks after characters, and part of the
// bytes is out already. A break found during such a write (see
// noteDeviceWrite) ends the run inside int 23h with exit code 255, so that no
// byte reaches the device twice.
void installBreakAndCriticalErrorHandlers();

// Marks a write of standard output to a character device as begun (true)
// or ended (false).
void noteDeviceWrite(bool inProgress);

class DosRunControl final : public RunControl {
 public:
  bool breakPending() override;
  [[noreturn]] void endRun(uint8_t exitCode) override;
};

}  // namespace zeltra::dos
