#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zeltra::test {

namespace {

// Appends what `fd` has; at its end, or on an error, closes it and sets it
// to -1. An empty non-blocking FIFO is neither.
void readSome(int& fd, std::string& into) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close(fd);
    fd = -1;
  }
}

// A pseudo-terminal in place of the pipe: [0] the side the test reads,
// [1] the terminal the program writes to.
bool openTerminal(int (&ends)[2]) {
  close(ends[0]);
  close(ends[1]);
  ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
  if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0)
    return false;
  ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY);
  if (ends[1] < 0)
    return false;
  termios mode;
  tcgetattr(ends[1], &mode);
  cfmakeraw(&mode);
  return tcsetattr(ends[1], TCSANOW, &mode) == 0;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options) {
  const std::string& stdoutPath = options.stdoutPath;
  ProcessResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
    return result;
  if (options.stdoutTerminal && !openTerminal(outPipe))
    return result;
  // Opened for reading first, so that the program's open for writing does
  // not wait; the program does not inherit this end.
  int fifoFd = -1;
  if (!options.fifoPath.empty()) {
    fifoFd = open(options.fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifoFd < 0)
      return result;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    if (options.stdoutClosed) {
      close(STDOUT_FILENO);
    } else if (stdoutPath.empty()) {
      dup2(outPipe[1], STDOUT_FILENO);
    } else {
      dup2(open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    }
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(directory.c_str()) != 0)
      _exit(126);
    if (options.fileSizeLimit >= 0) {
      const rlim_t limit = static_cast<rlim_t>(options.fileSizeLimit);
      struct rlimit sizeLimit = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &sizeLimit) != 0)
        _exit(125);
    }
    for (const std::string& change : options.environment) {
      size_t equals = change.find('=');
      if (equals == std::string::npos)
        unsetenv(change.c_str());
      else
        setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  int outFd = outPipe[0];
  int errFd = errPipe[0];
  auto closeAll = [&] {
    for (int fd : {outFd, errFd, fifoFd}) {
      if (fd >= 0)
        close(fd);
    }
  };
  if (child < 0) {
    closeAll();
    return result;
  }

  std::string piece;
  auto passOn = [&] {
    if (!piece.empty() && options.onFifoData)
      options.onFifoData(child, piece);
    piece.clear();
  };
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  auto timeLeft = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  };
  while (outFd >= 0 || errFd >= 0) {
    const auto left = timeLeft();
    if (left <= 0) {
      result.timedOut = true;
      break;
    }
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {fifoFd, POLLIN, 0}};
    if (poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR)
      break;
    if (fds[0].revents != 0)
      readSome(outFd, result.out);
    if (fds[1].revents != 0)
      readSome(errFd, result.err);
    if (fds[2].revents != 0) {
      readSome(fifoFd, piece);
      passOn();
    }
  }
  // What the program wrote to the FIFO and was not read yet.
  while (fifoFd >= 0) {
    readSome(fifoFd, piece);
    if (piece.empty())
      break;
    passOn();
  }
  closeAll();
  // Its output closes as the program ends; should it close the output and
  // go on, the time limit still holds.
  int status = 0;
  pid_t done = 0;
  while (!result.timedOut && (done = waitpid(child, &status, WNOHANG)) == 0) {
    if (timeLeft() <= 0) {
      result.timedOut = true;
      break;
    }
    usleep(1000);
  }
  if (result.timedOut) {
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
  }
  if (done == child && WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace zeltra::test
