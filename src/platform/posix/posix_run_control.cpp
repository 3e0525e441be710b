#include "platform/posix/posix_run_control.h"

#include <signal.h>

#include <cstdlib>

namespace zeltra::posix {

namespace {

// Written only by the signal handler, read by breakPending().
volatile sig_atomic_t breakReceived = 0;

void noteConsoleBreak(int) {
  breakReceived = 1;
}

bool handle(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write returns with EINTR
  return sigaction(signalNumber, &action, nullptr) == 0;
}

// True when the process started with this signal ignored.
bool inheritedAsIgnored(int signalNumber) {
  struct sigaction current = {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

bool consoleBreakReceived() {
  return breakReceived != 0;
}

bool PosixRunControl::install() {
  bool installed = true;
  for (int signalNumber : kBreakSignals) {
    // `nohup` asks for a run that outlives its terminal: keep that.
    if (signalNumber == SIGHUP && inheritedAsIgnored(SIGHUP))
      continue;
    installed = handle(signalNumber, noteConsoleBreak) && installed;
  }
  // A closed pipe and a file over the size limit (ulimit -f) make a write
  // fail with EPIPE or EFBIG instead of killing the process mid-run.
  installed = handle(SIGPIPE, SIG_IGN) && installed;
  return handle(SIGXFSZ, SIG_IGN) && installed;
}

bool PosixRunControl::breakPending() {
  return breakReceived != 0;
}

void PosixRunControl::endRun(uint8_t exitCode) {
  std::exit(exitCode);
}

}  // namespace zeltra::posix
