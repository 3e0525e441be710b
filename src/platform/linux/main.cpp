// `zeltra`: the diagnostic on a Linux x86 PC, on the real I/O ports.
//
// Order of a start: the standard descriptors; the command line; the
// console-break handlers; access to the board's fixed ports (where a missing
// permission shows, before anything is written or touched); the port list,
// read once ahead of the run, its skipped lines named on standard error; the
// check of the listed ports against what the kernel uses and what other
// devices claim; access to the listed ports; then the run itself, on exactly
// the list that was read and checked.

#include <unistd.h>

#include <cstring>
#include <string>

#include "app/run_diagnostic.h"
#include "platform/linux/command_line.h"
#include "platform/linux/direct_port_io.h"
#include "platform/linux/port_access.h"
#include "platform/linux/port_safety_check.h"
#include "platform/linux/system_files.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_port_list_file.h"
#include "platform/posix/posix_run_control.h"
#include "platform/posix/report_encoding.h"
#include "platform/posix/skipped_line_notes.h"
#include "platform/posix/standard_descriptors.h"
#include "platform/posix/utf8_console.h"
#include "portlist/port_list_reader.h"

namespace {

using namespace zeltra;
using namespace zeltra::linux_host;
using namespace zeltra::posix;

void writeAll(int fd, const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t written = ::write(fd, text, length);
    if (written <= 0)
      return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// Prints the reason on standard error and gives the exit code, or 0 when
// access was granted.
int refuse(AccessRefusal refusal) {
  if (refusal == AccessRefusal::None)
    return 0;
  writeAll(STDERR_FILENO, refusalMessage(refusal));
  return kNoAccessExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  if (!openNullOnClosedStandardDescriptors()) {
    writeAll(STDERR_FILENO,
             "zeltra: cannot open /dev/null in place of a closed standard input, output or "
             "error\n");
    return kNoAccessExitCode;
  }
  CommandLine commandLine = parseCommandLine(argc, argv);
  switch (commandLine.action) {
    case Action::Help:
      writeAll(STDOUT_FILENO, helpText());
      return 0;
    case Action::Version:
      writeAll(STDOUT_FILENO, "zeltra " ZELTRA_VERSION "\n");
      return 0;
    case Action::Misused:
      writeAll(STDERR_FILENO,
               ("zeltra: " + commandLine.problem + " (see zeltra --help)\n").c_str());
      return kUsageExitCode;
    case Action::Run:
      break;
  }

  // A break from here on is acted on at the banner, before any port is touched.
  PosixRunControl control;
  if (!control.install()) {
    writeAll(STDERR_FILENO, "zeltra: cannot install the console-break handlers\n");
    return kNoAccessExitCode;
  }
  if (int code = refuse(grantPortAccess(boardPortRanges())))
    return code;
  lockMemory();

  // The ports the run may touch come from the list, so it is read before
  // anything is written; a break meanwhile is acted on at the banner.
  PosixPortListFile portListFile;
  SkippedLineNotes skippedLines(kPortListFileName);
  PortTable listed = {};
  const PortListOutcome outcome = readPortList(listed, portListFile, nullptr, &skippedLines);
  // Root by now, so every process's open files can be seen.
  PortSafety safety = checkListedPorts(SystemFiles("/"), listed);
  if (std::string refusal = refusalMessage(safety, commandLine.force); !refusal.empty()) {
    writeAll(STDERR_FILENO, refusal.c_str());
    return kNoAccessExitCode;
  }
  writeAll(STDERR_FILENO, forcedWarning(safety).c_str());
  if (int code = refuse(grantPortAccess(runPortRanges(listed))))
    return code;

  PosixConsole stdoutConsole;
  Utf8Console utf8(stdoutConsole);
  ReportEncoding encoding = commandLine.encoding.value_or(encodingOfEnvironment());
  Console& console = encoding == ReportEncoding::Utf8 ? static_cast<Console&>(utf8) : stdoutConsole;
  DirectPortIo io;
  Platform platform{io, console, portListFile, control, FinalControllerState::AsFound};
  return runDiagnostic(platform, listed, outcome);
}
