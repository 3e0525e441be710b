#include "platform/posix/posix_run_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/run_diagnostic.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_port_list_file.h"
#include "report/report_writer.h"
#include "scripted_port_io.h"
#include "temp_dir.h"

namespace zeltra::posix {
namespace {

using test::TempDir;

struct ChildResult {
  int exitCode;  // -1 when the child did not exit normally
  std::string output;
};

// Runs `body` in a forked child whose console is a pipe, so that a break
// ending the process ends only the child. The child's own failures exit 99.
template <typename Body>
ChildResult inChild(Body body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0)
    return {-1, ""};
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    body(pipeEnds[1]);
    _exit(99);
  }
  close(pipeEnds[1]);
  std::string output;
  char chunk[256];
  ssize_t got;
  while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
    output.append(chunk, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Like inChild, for a body that may stop itself: a child that stops instead
// of exiting is killed, and gives -1.
template <typename Body>
int exitCodeOfChildThatMayStop(Body body) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixRunControl, NoBreakWithoutASignal) {
  ChildResult result = inChild([](int) {
    PosixRunControl control;
    if (!control.install())
      _exit(98);
    _exit(control.breakPending() ? 1 : 0);
  });
  EXPECT_EQ(result.exitCode, 0);
}

// Ctrl-Z does not stop the run where it stands: it is a break like the others.
TEST(PosixRunControl, CtrlZIsABreakNotAStop) {
  int exitCode = exitCodeOfChildThatMayStop([] {
    PosixRunControl control;
    if (!control.install())
      _exit(98);
    raise(SIGTSTP);
    _exit(control.breakPending() ? 0 : 97);
  });
  EXPECT_EQ(exitCode, 0);
}

// `nohup` leaves SIGHUP ignored for a run that must outlive its terminal.
TEST(PosixRunControl, AHangUpIgnoredAtStartStaysIgnored) {
  ChildResult result = inChild([](int) {
    signal(SIGHUP, SIG_IGN);
    PosixRunControl control;
    if (!control.install())
      _exit(98);
    raise(SIGHUP);
    _exit(control.breakPending() ? 1 : 0);
  });
  EXPECT_EQ(result.exitCode, 0);
}

TEST(PosixRunControl, SignalIsActedOnAtTheNextConsoleOperation) {
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    ChildResult result = inChild([signalNumber](int console) {
      PosixConsole out(console);
      PosixRunControl control;
      if (!control.install())
        _exit(98);
      ReportWriter writer(out, control);
      writer.text("before");
      writer.endLine();
      kill(getpid(), signalNumber);
      // The signal only noted the break: the process is still here.
      if (!control.breakPending())
        _exit(97);
      writer.text("after");  // ends the process with 255
    });
    EXPECT_EQ(result.exitCode, 255) << "signal " << signalNumber;
    EXPECT_EQ(result.output, "before\r\n") << "signal " << signalNumber;
  }
}

TEST(PosixRunControl, BreakBeforeTheRunEndsItWithNothingWrittenOrTouched) {
  TempDir dir;
  ChildResult result = inChild([&dir](int console) {
    PosixConsole out(console);
    PosixPortListFile file(dir.path().c_str());
    PosixRunControl control;
    test::ScriptedPortIo io;
    if (!control.install())
      _exit(98);
    raise(SIGINT);
    Platform platform{io, out, file, control, FinalControllerState::BiosMasks};
    runDiagnostic(platform);
    _exit(96);  // the run must not come back
  });
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(std::filesystem::exists(dir / kPortListFileName));
}

// The scheduler state of a process as /proc shows it: 'R' running, 'S'
// asleep in a system call that waits, ...; 0 when it cannot be read.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (command) S ...": the command may hold blanks and parentheses.
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// Waits for `condition`, looking every millisecond; false when it has not
// come within the bound, which only ends a test that would otherwise hang.
template <typename Condition>
bool waitUntil(Condition condition) {
  constexpr int kBoundMs = 60 * 1000;
  for (int waited = 0; waited < kBoundMs; ++waited) {
    if (condition())
      return true;
    usleep(1000);
  }
  return condition();
}

TEST(PosixRunControl, BreakEndsARunWhoseOutputIsStalled) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    // Nobody reads the pipe: once it is full every write blocks.
    close(pipeEnds[0]);
    PosixConsole out(pipeEnds[1]);
    PosixRunControl control;
    if (!control.install())
      _exit(98);
    ReportWriter writer(out, control);
    for (int line = 0; line < 1000000; ++line) {
      writer.text("a line of the report that nobody is reading any more");
      writer.endLine();
    }
    _exit(97);
  }
  close(pipeEnds[1]);
  // The break must find the child blocked in its write, however long a busy
  // host takes to get it there: output in the pipe means the handlers are
  // installed, and the child's only wait is for room in the pipe.
  bool blocked = waitUntil([&] {
    int queued = 0;
    return ioctl(pipeEnds[0], FIONREAD, &queued) == 0 && queued > 0 && processState(child) == 'S';
  });
  kill(child, blocked ? SIGINT : SIGKILL);
  int status = 0;
  bool ended = waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(pipeEnds[0]);
  ASSERT_TRUE(blocked) << "the child never blocked on its output";
  ASSERT_TRUE(ended) << "the break did not end a run blocked on its output";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
}

TEST(PosixRunControl, ClosedPipeOnStandardOutputIsAFailedWriteNotTheEnd) {
  ChildResult result = inChild([](int console) {
    PosixRunControl control;
    if (!control.install())
      _exit(98);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
      _exit(95);
    close(pipeEnds[0]);
    PosixConsole out(pipeEnds[1]);
    const uint8_t byte = 'x';
    bool written = out.write(&byte, 1);
    PosixConsole(console).write(reinterpret_cast<const uint8_t*>("alive"), 5);
    _exit(written ? 1 : 0);
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "alive");
}

}  // namespace
}  // namespace zeltra::posix
