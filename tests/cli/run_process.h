// Runs a program as a user would from a shell: its own current directory,
// standard input closed, standard output and error collected, and a time
// limit after which it is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zeltra::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit by itself
  bool timedOut = false;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

struct ProcessOptions {
  std::chrono::milliseconds limit = std::chrono::seconds(60);
  // Standard output is a pipe unless this names a file to write...
  std::string stdoutPath;
  // ...or this makes it a pseudo-terminal (raw: no LF to CR LF mapping)...
  bool stdoutTerminal = false;
  // ...or this leaves it closed, as `>&-` in a shell does.
  bool stdoutClosed = false;
  // Changes to the environment the program inherits: "NAME=value" sets a
  // variable, a bare "NAME" removes it.
  std::vector<std::string> environment;
  // Called about every millisecond while the program runs, with its id and
  // what it has written so far.
  std::function<void(pid_t, const ProcessResult&)> whileRunning;
};

// Runs `program` with `args` in `directory`; killed after the time limit.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options = {});

}  // namespace zeltra::test
