// The folder where zeltra keeps the little that outlives a moment of a run:
// the lock that keeps a second run away and the journal of the ports under
// test. It lies under /run, which the system empties at every boot, as a
// journal of the UARTs' state means nothing after a reset.
#pragma once

#include <optional>
#include <string>

namespace zeltra::linux_host {

inline constexpr char kStateDirectory[] = "/run/zeltra";

class StateDirectory {
 public:
  // Opens the folder at `path`, making it with mode 0700 when it is missing.
  // Nothing when it cannot be made or opened, or is not a folder that only
  // its owner, the effective user (root), may change: a link, a file, one
  // of another owner, one others may write to. `problem` then says which.
  static std::optional<StateDirectory> open(const std::string& path, std::string& problem);

  StateDirectory(StateDirectory&& other) noexcept;
  StateDirectory& operator=(StateDirectory&& other) noexcept;
  StateDirectory(const StateDirectory&) = delete;
  ~StateDirectory();

  const std::string& path() const { return path_; }

  // The path of the file `name` in the folder, for messages.
  std::string pathOf(const char* name) const;

  // Opens the file `name` in the folder with `flags` (O_CREAT makes it with
  // mode 0600), never through a link, and only when it is a regular file of
  // the effective user that others may not write to. -1 when not; `problem`
  // then says why, except when the file does not exist and O_CREAT was not
  // asked for, where it is left empty.
  int openFile(const char* name, int flags, std::string& problem) const;

  // Renames `from` to `to` in the folder, replacing `to`; false with errno.
  bool rename(const char* from, const char* to) const;

  // Removes the file `name`; true also when there was none. False with errno.
  bool remove(const char* name) const;

  // Makes the folder's entries (a rename, a removal) durable; false with errno.
  bool sync() const;

 private:
  StateDirectory(std::string path, int fd);

  std::string path_;
  int fd_;
};

// "PATH: REASON" for a failed system call, from errno.
std::string failureOf(const std::string& path);

}  // namespace zeltra::linux_host
