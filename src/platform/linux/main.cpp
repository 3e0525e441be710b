// `zeltra`: the diagnostic on a Linux x86 PC, on the real I/O ports.
//
// Order of a start: the standard descriptors; the command line; the
// console-break handlers; access to the board's fixed ports (where a missing
// permission shows, before anything is written or touched); the lock that
// keeps a second run away, and the journal a killed run may have left; the
// port list, read once ahead of the run, its skipped lines named on standard
// error; the check of the listed ports against what the kernel uses and what
// other devices claim; access to the listed ports; the ports a killed run
// left mid-test put back; this run's journal; then the run itself, on
// exactly the list that was read and checked.

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_diagnostic.h"
#include "platform/linux/command_line.h"
#include "platform/linux/direct_port_io.h"
#include "platform/linux/journal_file.h"
#include "platform/linux/journal_keeper.h"
#include "platform/linux/left_run_recovery.h"
#include "platform/linux/port_access.h"
#include "platform/linux/port_safety_check.h"
#include "platform/linux/run_lock.h"
#include "platform/linux/state_directory.h"
#include "platform/linux/system_files.h"
#include "platform/posix/encoded_standard_output.h"
#include "platform/posix/posix_port_list_file.h"
#include "platform/posix/posix_run_control.h"
#include "platform/posix/report_encoding.h"
#include "platform/posix/skipped_line_notes.h"
#include "platform/posix/standard_descriptors.h"
#include "platform/posix/write_all.h"
#include "portlist/port_list_reader.h"

namespace {

using namespace zeltra;
using namespace zeltra::linux_host;
using namespace zeltra::posix;

void writeAll(int fd, std::string_view text) {
  posix::writeAll(fd, text.data(), text.size());
}

// Asks the kernel for access to `ranges`; true when it was granted, else
// false with the reason on standard error.
bool accessGranted(const std::vector<PortRange>& ranges) {
  AccessRefusal refusal = grantPortAccess(ranges);
  if (refusal == AccessRefusal::None)
    return true;
  writeAll(STDERR_FILENO, refusalMessage(refusal));
  return false;
}

// Puts back what the journal of a run that ended mid-test holds, on the ports
// the safety checks allow, and removes the journal; says so on standard
// error. False when access to those ports was refused.
bool recoverLeftRun(PortIo& io, const SystemFiles& system, const JournalFile& journalFile,
                    const PortJournal& left) {
  PortTable journalled = journalledTable(left);
  std::string lines;
  PortTable allowed = portsToPutBack(journalled, checkListedPorts(system, journalled), lines);
  if (!accessGranted(runPortRanges(allowed)))
    return false;
  lines += putBackLeftRun(io, left, allowed);
  std::string problem;
  if (!journalFile.remove(problem))
    lines += "zeltra: the journal could not be removed: " + problem + ".\n";
  writeAll(STDERR_FILENO, lines);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!openNullOnClosedStandardDescriptors()) {
    writeAll(STDERR_FILENO, "zeltra: " + std::string(kNoNullForClosedDescriptors) + "\n");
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
      writeAll(STDERR_FILENO, "zeltra: " + commandLine.problem + " (see zeltra --help)\n");
      return kUsageExitCode;
    case Action::Run:
      break;
  }

  // A break from here on is acted on at the banner, before any port is touched.
  PosixRunControl control;
  if (!control.install()) {
    writeAll(STDERR_FILENO, "zeltra: " + std::string(PosixRunControl::kNotInstalled) + "\n");
    return kNoAccessExitCode;
  }
  if (!accessGranted(boardPortRanges()))
    return kNoAccessExitCode;

  // One run at a time, from here until the process ends.
  SystemFiles system("/");
  std::string problem;
  std::optional<StateDirectory> state = StateDirectory::open(kStateDirectory, problem);
  if (!state) {
    writeAll(STDERR_FILENO, lockFailure(problem));
    return kNoAccessExitCode;
  }
  RunLock lock(*state, system);
  if (lock.outcome() != RunLock::Outcome::Taken) {
    writeAll(STDERR_FILENO, lock.refusal());
    return kNoAccessExitCode;
  }
  JournalFile journalFile(*state);
  FoundJournal left = journalFile.read();
  if (left.kind == FoundJournal::Kind::Unusable) {
    writeAll(STDERR_FILENO, "zeltra: " + left.problem +
                                ". It may stand for ports that a killed run left mid-test: check "
                                "them, or reboot, then remove the file to run again. Nothing was "
                                "touched.\n");
    return kNoAccessExitCode;
  }
  lockMemory();

  // The ports the run may touch come from the list, so it is read before
  // anything is written; a break meanwhile is acted on at the banner.
  PosixPortListFile portListFile;
  SkippedLineNotes skippedLines(kPortListFileName);
  PortTable listed = {};
  const PortListOutcome outcome = readPortList(listed, portListFile, nullptr, &skippedLines);
  // Root by now, so every process's open files can be seen.
  PortSafety safety = checkListedPorts(system, listed);
  if (std::string refusal = refusalMessage(safety, commandLine.force); !refusal.empty()) {
    writeAll(STDERR_FILENO, refusal);
    return kNoAccessExitCode;
  }
  writeAll(STDERR_FILENO, forcedWarning(safety));
  if (!accessGranted(runPortRanges(listed)))
    return kNoAccessExitCode;

  DirectPortIo io;
  if (left.kind == FoundJournal::Kind::Journal) {
    if (!recoverLeftRun(io, system, journalFile, left.journal))
      return kNoAccessExitCode;
  }
  JournalKeeper keeper(journalFile,
                       [](const std::string& warning) { writeAll(STDERR_FILENO, warning); });
  if (!keeper.start(io, listed, problem)) {
    writeAll(STDERR_FILENO,
             "zeltra: cannot keep the journal that lets the next run put the ports back should "
             "this one be killed: " +
                 problem + ". No port is left changed.\n");
    return kNoAccessExitCode;
  }

  EncodedStandardOutput standardOutput(commandLine.encoding.value_or(encodingOfEnvironment()));
  JournalledRunControl runControl(control, keeper);
  // A kernel owns both interrupt controllers: the run leaves them as found.
  Platform platform{io, standardOutput.console(), portListFile, runControl,
                    FinalControllerState::AsFound};
  return runDiagnostic(platform, listed, outcome, &keeper);
}
