// One run at a time: a run holds an exclusive flock(2) on a file in the
// state folder for as long as its process lives. The kernel drops the lock
// when the process ends, however it ends, so a killed run never keeps the
// next one out, and a lock that is free means no run of zeltra is going.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/linux/state_directory.h"
#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

class RunLock {
 public:
  enum class Outcome {
    Taken,        // this run holds it now
    HeldByOther,  // another run holds it
    Failed,       // the lock file could not be made or locked
  };

  // Takes the lock on the file "lock" in `directory` without waiting. When
  // another run holds it, its pid is looked up in /proc/locks, read through
  // `files`.
  RunLock(const StateDirectory& directory, const SystemFiles& files);
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  // Closing the file drops the lock.
  ~RunLock();

  Outcome outcome() const { return outcome_; }

  // One line for standard error, ending in a newline, when the lock was not
  // taken: the other run's pid and what to do, or what failed; "" when it was.
  std::string refusal() const;

 private:
  int fd_;
  Outcome outcome_;
  pid_t holder_;  // HeldByOther: the other run, 0 when it could not be found
  std::string path_;
  std::string problem_;  // Failed: what
};

// The line for standard error when the lock cannot be taken for `problem`
// (the state folder or the lock file could not be made or opened).
std::string lockFailure(const std::string& problem);

// The pid that holds an flock(2) on the file with this device and inode, as
// /proc/locks lists it; 0 when no line shows one.
pid_t flockHolder(std::string_view procLocks, dev_t device, ino_t inode);

}  // namespace zeltra::linux_host
