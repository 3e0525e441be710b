// Runs in the QEMU guest: break_in_port_work [--signal INT|TERM|HUP] PROGRAM [ARGUMENT...]
//
// Runs PROGRAM (zeltra) with its standard input, output and error, and sends
// it a signal that zeltra takes as a console break (SIGINT, the default;
// SIGTERM as from `kill` or a shutdown; SIGHUP as from a dropped terminal)
// at one fixed point of its run: when it first
// switches processor interrupts off, which zeltra does by asking for
// SCHED_FIFO (realtime_stretch.h). The presence test of the first listed port
// does that, so the port list is done, the ports are under test and no line
// of the report after the first heading has been written. Where the break
// lands thus depends on what the program does, not on how fast the host runs
// it.
//
// The program is traced (ptrace) from its start up to that request only:
// the signal is sent while it is stopped at the entry of the call, and the
// tracer lets go before the call runs. The signal is taken when the call
// returns; the run itself goes on untraced.
//
// Exit code: the program's, or 128 + the signal that ended it. When the
// program never made the request, one line on standard error says so.
#include <errno.h>
#include <linux/audit.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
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
constexpr SignalName kBreakSignals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};

// The signal of that name, or 0.
int signalNamed(const char* name) {
  for (const SignalName& known : kBreakSignals) {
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

}  // namespace

int main(int argc, char** argv) {
  int breakSignal = SIGINT;
  if (argc > 2 && strcmp(argv[1], "--signal") == 0) {
    breakSignal = signalNamed(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 2 || breakSignal == 0) {
    fprintf(stderr, "usage: break_in_port_work [--signal INT|TERM|HUP] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child < 0) {
    perror("break_in_port_work: fork");
    return 1;
  }
  if (child == 0) {
    // Stopped until the tracer has set its options.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0)
      _exit(126);
    execv(argv[1], argv + 1);
    _exit(127);
  }

  int status = 0;
  if (waitFor(child, status) != child || !WIFSTOPPED(status)) {
    fprintf(stderr, "break_in_port_work: %s did not start under the tracer\n", argv[1]);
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
      fprintf(stderr, "break_in_port_work: %s ended without asking for SCHED_FIFO; no break sent\n",
              argv[1]);
      return exitCodeOf(status);
    }
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call = {};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) > 0 && isRequestForFifo(call))
        break;
    } else if (stop != SIGTRAP && stop != SIGSTOP) {
      // A signal of the program's own (not an exec event or the first stop).
      pass = stop;
    }
  }
  // Pending from here on; the program takes it when sched_setscheduler returns.
  kill(child, breakSignal);
  ptrace(PTRACE_DETACH, child, nullptr, 0);
  if (waitFor(child, status) != child) {
    perror("break_in_port_work: waitpid");
    return 1;
  }
  return exitCodeOf(status);
}
