// The journal on disk: the file "journal" in the state folder, 0600, root's.
// It is replaced whole, never rewritten in place, so a kill at any moment
// leaves either the journal before or the journal after on disk.
#pragma once

#include <string>

#include "platform/linux/port_journal.h"
#include "platform/linux/state_directory.h"

namespace zeltra::linux_host {

// What a run finds on disk as it starts.
struct FoundJournal {
  enum class Kind {
    None,      // no journal: the last run ended in order
    Journal,   // one left by a run that ended before it put the ports back
    Unusable,  // a file that is not a journal to trust (problem says why)
  };
  Kind kind = Kind::None;
  PortJournal journal;
  std::string problem;
};

class JournalFile {
 public:
  explicit JournalFile(const StateDirectory& directory);

  // Writes the journal to a new file, makes it durable, puts it in the
  // journal's place and makes that durable too. False, with `problem`,
  // when any step failed; the journal on disk is then the one before.
  bool write(const PortJournal& journal, std::string& problem) const;

  // Reads the journal, never trusting a file that is a link, not root's,
  // longer than any journal, or that fails its checks.
  FoundJournal read() const;

  // Removes the journal and makes that durable. False, with `problem`, when
  // it could not.
  bool remove(std::string& problem) const;

  // Where the journal lies, for messages.
  std::string path() const;

 private:
  const StateDirectory& directory_;
};

}  // namespace zeltra::linux_host
