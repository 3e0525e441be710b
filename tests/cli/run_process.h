// Runs a program as a user would from a shell: its own current directory,
// standard input closed, standard output and error collected, and a time
// limit after which it is killed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zeltra::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit by itself
  bool timedOut = false;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

// Runs `program` with `args` in `directory` and waits at most `limit`.
// Standard output is a pipe unless `stdoutPath` names a file to write, or
// `stdoutTerminal` makes it a pseudo-terminal (raw: no LF to CR LF mapping).
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory,
                         std::chrono::milliseconds limit = std::chrono::seconds(60),
                         const std::string& stdoutPath = "", bool stdoutTerminal = false);

}  // namespace zeltra::test
