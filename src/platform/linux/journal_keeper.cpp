#include "platform/linux/journal_keeper.h"

#include <cstdlib>

#include "platform/linux/journal_snapshot.h"

namespace zeltra::linux_host {

JournalKeeper::JournalKeeper(const JournalFile& file, std::function<void(const std::string&)> warn)
    : file_(file), warn_(std::move(warn)), kept_(false) {}

bool JournalKeeper::start(PortIo& io, const PortTable& listed, std::string& problem) {
  std::vector<uint16_t> bases = journalledBases(listed);
  if (bases.empty())
    return true;
  journal_ = journalByReads(io, bases);
  bool written = file_.write(journal_, problem);
  if (written) {
    readDivisors(io, journal_);
    written = file_.write(journal_, problem);
  }
  if (!written) {
    // Every port is as found (the divisors' reads put LCR back), and a first
    // entry left on disk would have the next run put back what needs nothing.
    std::string ignored;
    file_.remove(ignored);
    return false;
  }
  kept_ = true;
  return true;
}

void JournalKeeper::phaseBegins(RunPhase phase, uint16_t) {
  if (!kept_)
    return;
  if (phase == RunPhase::Loopback) {
    journal_.masksMayHoldProbes = false;
    std::string problem;
    // Should this fail, the journal on disk still says the masks may hold
    // probe bits: the next run clears only bits the probes set, which were
    // open as found.
    if (!file_.write(journal_, problem))
      pending_ += "zeltra: the journal could not be brought up to date: " + problem + ".\n";
  } else if (phase == RunPhase::Report) {
    removeJournal();
  }
}

void JournalKeeper::runEnds() {
  if (kept_)
    removeJournal();
}

void JournalKeeper::removeJournal() {
  kept_ = false;
  std::string problem;
  if (!file_.remove(problem)) {
    pending_ += "zeltra: every port is as found, but the journal could not be removed: " + problem +
                "; the next run will put the same values back.\n";
  }
  if (!pending_.empty())
    warn_(pending_);
  pending_.clear();
}

JournalledRunControl::JournalledRunControl(RunControl& inner, JournalKeeper& keeper)
    : inner_(inner), keeper_(keeper) {}

bool JournalledRunControl::breakPending() {
  return inner_.breakPending();
}

void JournalledRunControl::endRun(uint8_t exitCode) {
  keeper_.runEnds();
  inner_.endRun(exitCode);
  // The inner control ends the process or unwinds; it never comes back.
  std::abort();
}

}  // namespace zeltra::linux_host
