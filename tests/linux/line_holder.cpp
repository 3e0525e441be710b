// Runs in the QEMU guest: line_holder thread|terminal|open DEVICE
//
// Holds a serial line in one of the ways a scan of open files can miss, then
// prints "ready" on standard output and waits until it is killed:
//   thread    a second thread opens DEVICE and the first thread ends, so
//             /proc/PID/fd, the first thread's, is empty and only
//             /proc/PID/task/TID/fd shows the file;
//   terminal  DEVICE becomes the controlling terminal of a session of its
//             own, and the only file left open on it is /dev/tty (5:0);
//   open      DEVICE is held open by the name given (/dev/console, 5:1).
// Exit code 1, with a line on standard error, when it cannot get there.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long the second thread waits for the first to end. It takes
// microseconds; the bound only ends a holder that never gets ready.
constexpr int kLeaderBoundTenthsOfSeconds = 600;

int openLine(const char* device, int flags) {
  int fd = open(device, O_RDWR | O_NONBLOCK | flags);
  if (fd < 0)
    fprintf(stderr, "line_holder: cannot open %s: %s\n", device, strerror(errno));
  return fd;
}

void ready() {
  printf("ready\n");
  fflush(stdout);
}

[[noreturn]] void waitToBeKilled() {
  for (;;)
    pause();
}

// The first thread has ended once its state in /proc reads Z (zombie).
bool leaderEnded() {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(getpid()));
  FILE* file = fopen(path, "r");
  if (file == nullptr)
    return false;
  char text[512] = {};
  size_t length = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  const char* close = strrchr(text, ')');
  return length > 0 && close != nullptr && close[1] == ' ' && close[2] == 'Z';
}

void* holdInSecondThread(void* device) {
  if (openLine(static_cast<const char*>(device), O_NOCTTY) < 0)
    _exit(1);
  for (int k = 0; k < kLeaderBoundTenthsOfSeconds && !leaderEnded(); ++k)
    usleep(100000);
  if (!leaderEnded()) {
    fprintf(stderr, "line_holder: the first thread did not end\n");
    _exit(1);
  }
  ready();
  waitToBeKilled();
}

int holdAsTerminal(const char* device) {
  if (setsid() < 0) {
    perror("line_holder: setsid");
    return 1;
  }
  // A session leader with no terminal takes the first one it opens.
  int line = openLine(device, 0);
  if (line < 0)
    return 1;
  if (tcgetsid(line) != getpid()) {
    fprintf(stderr, "line_holder: %s did not become the controlling terminal\n", device);
    return 1;
  }
  if (openLine("/dev/tty", O_NOCTTY) < 0)
    return 1;
  close(line);
  ready();
  waitToBeKilled();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: line_holder thread|terminal|open DEVICE\n");
    return 2;
  }
  const char* device = argv[2];
  if (strcmp(argv[1], "thread") == 0) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, holdInSecondThread, argv[2]) != 0) {
      fprintf(stderr, "line_holder: cannot start a thread\n");
      return 1;
    }
    pthread_exit(nullptr);
  }
  if (strcmp(argv[1], "terminal") == 0)
    return holdAsTerminal(device);
  if (strcmp(argv[1], "open") == 0) {
    if (openLine(device, O_NOCTTY) < 0)
      return 1;
    ready();
    waitToBeKilled();
  }
  fprintf(stderr, "usage: line_holder thread|terminal|open DEVICE\n");
  return 2;
}
