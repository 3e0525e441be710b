#include "platform/linux/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

namespace zeltra::linux_host {

namespace {

constexpr char kLockFile[] = "lock";
// A run that holds the lock while this one looks for it in /proc/locks may
// end just then; the lock is tried again this often before the run gives
// up on naming it.
constexpr int kLockTries = 3;

// The next blank-separated word of `line`, taken off it.
std::string_view takeWord(std::string_view& line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  size_t end = std::min(line.find(' '), line.size());
  std::string_view word = line.substr(0, end);
  line.remove_prefix(end);
  return word;
}

// "MAJOR:MINOR:INODE" as /proc/locks writes a file's identity: the device
// numbers in hex, the inode in decimal.
bool sameFile(std::string_view identity, dev_t device, ino_t inode) {
  size_t first = identity.find(':');
  size_t second = identity.find(':', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos)
    return false;
  unsigned int deviceMajor = 0;
  unsigned int deviceMinor = 0;
  unsigned long number = 0;
  return parseNumber(identity.substr(0, first), 16, deviceMajor) &&
         parseNumber(identity.substr(first + 1, second - first - 1), 16, deviceMinor) &&
         parseNumber(identity.substr(second + 1), 10, number) && deviceMajor == major(device) &&
         deviceMinor == minor(device) && number == inode;
}

}  // namespace

pid_t flockHolder(std::string_view procLocks, dev_t device, ino_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:5678 0 EOF"; a waiter's line has
  // "->" after the number and holds nothing.
  while (!procLocks.empty()) {
    std::string_view line = takeLine(procLocks);
    takeWord(line);
    if (takeWord(line) != "FLOCK")
      continue;
    takeWord(line);
    takeWord(line);
    std::string_view pid = takeWord(line);
    unsigned long number = 0;
    if (sameFile(takeWord(line), device, inode) && parseNumber(pid, 10, number) && number > 0)
      return static_cast<pid_t>(number);
  }
  return 0;
}

RunLock::RunLock(const StateDirectory& directory, const SystemFiles& files)
    : fd_(-1), outcome_(Outcome::Failed), holder_(0), path_(directory.pathOf(kLockFile)) {
  fd_ = directory.openFile(kLockFile, O_RDWR | O_CREAT, problem_);
  if (fd_ < 0)
    return;
  struct stat status;
  if (fstat(fd_, &status) != 0) {
    problem_ = failureOf(path_);
    return;
  }
  for (int tries = 0; tries < kLockTries; ++tries) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      outcome_ = Outcome::Taken;
      return;
    }
    if (errno != EWOULDBLOCK) {
      problem_ = failureOf(path_);
      return;
    }
    outcome_ = Outcome::HeldByOther;
    holder_ = flockHolder(files.read("/proc/locks").value_or(""), status.st_dev, status.st_ino);
    if (holder_ != 0)
      return;
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0)
    close(fd_);
}

std::string RunLock::refusal() const {
  switch (outcome_) {
    case Outcome::Taken:
      return "";
    case Outcome::HeldByOther:
      if (holder_ == 0) {
        return "zeltra: another run of zeltra is testing the ports (it holds " + path_ +
               "); wait for it to end, then run this one again.\n";
      }
      return "zeltra: another run of zeltra (pid " + std::to_string(holder_) +
             ") is testing the ports; wait for it to end, then run this one again.\n";
    case Outcome::Failed:
      break;
  }
  return lockFailure(problem_);
}

std::string lockFailure(const std::string& problem) {
  // Only root may make or open the folder, so a process with CAP_SYS_RAWIO
  // alone gets this far and no further.
  std::string advice = geteuid() != 0 ? "only root can take it: run zeltra as root (sudo zeltra)"
                                      : std::string("zeltra needs ") + kStateDirectory +
                                            " as a folder that only root may change";
  return "zeltra: cannot take the lock that keeps a second run away from the ports: " + problem +
         "; " + advice + ". Nothing was touched.\n";
}

}  // namespace zeltra::linux_host
