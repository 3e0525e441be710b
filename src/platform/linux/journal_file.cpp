#include "platform/linux/journal_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/write_all.h"

namespace zeltra::linux_host {

namespace {

constexpr char kJournal[] = "journal";
// Written whole and made durable before it takes the journal's place; a
// kill while it is written leaves it behind, and the next write replaces it.
constexpr char kNewJournal[] = "journal.new";

// Reads up to `limit` bytes; false on a read error.
bool readUpTo(int fd, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.resize(limit);
  size_t done = 0;
  while (done < limit) {
    ssize_t got = ::read(fd, bytes.data() + done, limit - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return true;
}

FoundJournal unusable(std::string problem) {
  return {FoundJournal::Kind::Unusable, {}, std::move(problem)};
}

}  // namespace

JournalFile::JournalFile(const StateDirectory& directory) : directory_(directory) {}

std::string JournalFile::path() const {
  return directory_.pathOf(kJournal);
}

bool JournalFile::write(const PortJournal& journal, std::string& problem) const {
  int fd = directory_.openFile(kNewJournal, O_WRONLY | O_CREAT | O_TRUNC, problem);
  if (fd < 0)
    return false;
  std::vector<uint8_t> bytes = encodeJournal(journal);
  bool durable = posix::writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  if (!durable)
    problem = failureOf(directory_.pathOf(kNewJournal));
  if (close(fd) != 0 && durable) {
    problem = failureOf(directory_.pathOf(kNewJournal));
    durable = false;
  }
  if (!durable)
    return false;
  if (!directory_.rename(kNewJournal, kJournal) || !directory_.sync()) {
    problem = failureOf(path());
    return false;
  }
  return true;
}

FoundJournal JournalFile::read() const {
  std::string problem;
  int fd = directory_.openFile(kJournal, O_RDONLY, problem);
  if (fd < 0)
    return problem.empty() ? FoundJournal{} : unusable(problem);
  std::vector<uint8_t> bytes;
  // One byte more than the largest journal tells an overlong file.
  bool whole = readUpTo(fd, kMaxJournalBytes + 1, bytes);
  int readError = errno;
  close(fd);
  if (!whole) {
    errno = readError;
    return unusable(failureOf(path()));
  }
  if (bytes.size() > kMaxJournalBytes)
    return unusable(path() + " is longer than any journal of zeltra");
  DecodedJournal decoded = decodeJournal(bytes);
  if (!decoded.journal)
    return unusable(path() + " cannot be trusted: " + decoded.problem);
  return {FoundJournal::Kind::Journal, *decoded.journal, ""};
}

bool JournalFile::remove(std::string& problem) const {
  if (!directory_.remove(kJournal) || !directory_.sync()) {
    problem = failureOf(path());
    return false;
  }
  return true;
}

}  // namespace zeltra::linux_host
