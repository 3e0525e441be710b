// Runs in the QEMU guest:
//   break_in_port_work [--signal INT|TERM|HUP|KILL] [--request N] [--hold READY GO]
//                      PROGRAM [ARGUMENT...]
//
// Runs PROGRAM (zeltra) with its standard input, output and error, and sends
// it a signal that zeltra takes as a console break (SIGINT, the default;
// SIGTERM as from `kill` or a shutdown; SIGHUP as from a dropped terminal),
// or SIGKILL, which nothing can catch, at one fixed point of its run: when it
// first switches processor interrupts off, which zeltra does by asking for
// SCHED_FIFO (realtime_stretch.h). The presence test of the first listed port
// does that, so the port list is done, the ports are under test and no line
// of the report after the first heading has been written. Where the break
// lands thus depends on what the program does, not on how fast the host runs
// it.
//
// --request N moves that point to the N-th such request. With one port
// listed, the second is the first timed wait of its data loopback test: the
// UART has its test divisor and modem control then.
//
// --hold READY GO: at that point the program is held stopped; its pid and a
// newline are written to the FIFO READY, and it stays stopped until the FIFO
// GO has been opened and closed by a writer. Then it goes on, without a
// signal unless --signal names one. A second run can thus be started while
// the first is in the middle of its port work, at a point that does not hang
// on the host's speed.
//
// The program is traced (ptrace) from its start up to that request only:
// the signal is sent while it is stopped at the entry of the call, and the
// tracer lets go before the call runs. The signal is taken when the call
// returns; the run itself goes on untraced.
//
// Exit code: the program's, or 128 + the signal that ended it. When the
// program never made the request, one line on standard error says so.
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// sched_setscheduler's number for each kind of x86 program.
struct SyscallNumber {
  uint32_t arch;
  uint64_t number;
};
constexpr SyscallNumber kSetScheduler[] = {{AUDIT_ARCH_X86_64, 144}, {AUDIT_ARCH_I386, 156}};

struct SignalName {
  const char* name;
  int number;
};
constexpr SignalName kSignals[] = {
    {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"KILL", SIGKILL}};

// The signal of that name, or 0.
int signalNamed(const char* name) {
  for (const SignalName& known : kSignals) {
    if (strcmp(known.name, name) == 0)
      return known.number;
  }
  return 0;
}

bool isRequestForFifo(const __ptrace_syscall_info& call) {
  if (call.op != PTRACE_SYSCALL_INFO_ENTRY)
    return false;
  for (const SyscallNumber& known : kSetScheduler) {
    // sched_setscheduler(pid, policy, param)
    if (call.arch == known.arch && call.entry.nr == known.number)
      return call.entry.args[1] == SCHED_FIFO;
  }
  return false;
}

int waitFor(pid_t child, int& status) {
  pid_t done;
  do {
    done = waitpid(child, &status, 0);
  } while (done < 0 && errno == EINTR);
  return done;
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes the held program's pid to READY, then waits until a writer has
// opened and closed GO. Both opens block until the other side comes.
bool holdUntilTold(pid_t child, const char* ready, const char* go) {
  FILE* announce = fopen(ready, "w");
  if (announce == nullptr)
    return false;
  bool written = fprintf(announce, "%d\n", static_cast<int>(child)) > 0;
  if (fclose(announce) != 0 || !written)
    return false;
  int told = open(go, O_RDONLY | O_CLOEXEC);
  if (told < 0)
    return false;
  char buffer[64];
  ssize_t got;
  do {
    got = read(told, buffer, sizeof buffer);
  } while (got > 0 || (got < 0 && errno == EINTR));
  close(told);
  return got == 0;
}

// Follows the traced child from its first stop to the entry of its
// request-th request for SCHED_FIFO, where it stays stopped: returns -1
// there, or the exit code to end with when the child ended or could not be
// followed first.
int traceToRequest(pid_t child, long request, const char* program) {
  int status = 0;
  if (waitFor(child, status) != child || !WIFSTOPPED(status)) {
    fprintf(stderr, "break_in_port_work: %s did not start under the tracer\n", program);
    return WIFSTOPPED(status) ? 1 : exitCodeOf(status);
  }
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  int pass = 0;  // a signal the program was about to receive, handed on
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, pass) != 0) {
      perror("break_in_port_work: ptrace");
      kill(child, SIGKILL);
      waitFor(child, status);
      return 1;
    }
    pass = 0;
    if (waitFor(child, status) != child) {
      perror("break_in_port_work: waitpid");
      return 1;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      fprintf(stderr,
              "break_in_port_work: %s ended before that request for SCHED_FIFO; no break sent\n",
              program);
      return exitCodeOf(status);
    }
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call = {};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) > 0 &&
          isRequestForFifo(call) && --request == 0)
        return -1;
    } else if (stop != SIGTRAP && stop != SIGSTOP) {
      // A signal of the program's own (not an exec event or the first stop).
      pass = stop;
    }
  }
}

// With --hold, the shell waits on READY and then opens GO even when there is
// nothing to hold: pid 0 tells it so, and it is not left waiting. Returns
// `code`.
int released(const char* ready, const char* go, int code) {
  if (ready != nullptr)
    holdUntilTold(0, ready, go);
  return code;
}

// A whole number from 1 up; 0 for anything else.
long positiveNumber(const char* text) {
  char* end = nullptr;
  long number = strtol(text, &end, 10);
  return text[0] != '\0' && *end == '\0' && number > 0 ? number : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int breakSignal = SIGINT;
  bool signalNamedOnLine = false;
  long request = 1;
  const char* ready = nullptr;
  const char* go = nullptr;
  bool usable = true;
  while (argc > 2 && usable && strncmp(argv[1], "--", 2) == 0) {
    if (strcmp(argv[1], "--signal") == 0) {
      breakSignal = signalNamed(argv[2]);
      signalNamedOnLine = true;
      usable = breakSignal != 0;
      argc -= 2;
      argv += 2;
    } else if (strcmp(argv[1], "--request") == 0) {
      request = positiveNumber(argv[2]);
      usable = request != 0;
      argc -= 2;
      argv += 2;
    } else if (strcmp(argv[1], "--hold") == 0 && argc > 3) {
      ready = argv[2];
      go = argv[3];
      argc -= 3;
      argv += 3;
    } else {
      usable = false;
    }
  }
  if (argc < 2 || !usable) {
    fprintf(stderr,
            "usage: break_in_port_work [--signal INT|TERM|HUP|KILL] [--request N] "
            "[--hold READY GO] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  // Held, the program goes on without a signal unless one was named.
  if (ready != nullptr && !signalNamedOnLine)
    breakSignal = 0;
  pid_t child = fork();
  if (child < 0) {
    perror("break_in_port_work: fork");
    return released(ready, go, 1);
  }
  if (child == 0) {
    // Stopped until the tracer has set its options.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0)
      _exit(126);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  if (int code = traceToRequest(child, request, argv[1]); code >= 0)
    return released(ready, go, code);
  int status = 0;
  if (ready != nullptr && !holdUntilTold(child, ready, go)) {
    perror("break_in_port_work: --hold");
    kill(child, SIGKILL);
    waitFor(child, status);
    return 1;
  }
  // Pending from here on; the program takes it when sched_setscheduler
  // returns (SIGKILL ends it at once).
  if (breakSignal != 0)
    kill(child, breakSignal);
  ptrace(PTRACE_DETACH, child, nullptr, 0);
  if (waitFor(child, status) != child) {
    perror("break_in_port_work: waitpid");
    return 1;
  }
  return exitCodeOf(status);
}
