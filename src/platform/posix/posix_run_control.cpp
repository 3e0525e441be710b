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

}  // namespace

bool consoleBreakReceived() {
  return breakReceived != 0;
}

bool PosixRunControl::install() {
  bool installed = handle(SIGINT, noteConsoleBreak);
  installed = handle(SIGQUIT, noteConsoleBreak) && installed;
  return handle(SIGPIPE, SIG_IGN) && installed;
}

bool PosixRunControl::breakPending() {
  return breakReceived != 0;
}

void PosixRunControl::endRun(uint8_t exitCode) {
  std::exit(exitCode);
}

}  // namespace zeltra::posix
