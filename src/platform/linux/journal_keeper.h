// The journal through a run: taken before the first UART write, brought up
// to date when the IRQ probes are over, and removed once every UART and
// both masks are as found, which the run says by beginning its report. A
// run that ends early (a break before any port is touched) removes it too.
#pragma once

#include <functional>
#include <string>

#include "app/run_observer.h"
#include "base/platform.h"
#include "base/port_table.h"
#include "hw/port_io.h"
#include "platform/linux/journal_file.h"

namespace zeltra::linux_host {

class JournalKeeper final : public RunObserver {
 public:
  // Keeps the journal in `file`; `warn` gets a line for standard error when
  // the journal cannot be brought up to date or removed. It is called only
  // once the report begins, never while a UART is under test.
  JournalKeeper(const JournalFile& file, std::function<void(const std::string&)> warn);

  // Takes the journal of the listed ports: the first entry by reads alone,
  // made durable, then the divisors, made durable. False, with `problem`,
  // when it could not be written; the ports are as found then, and no
  // journal is left. A list with no port the run may touch needs none.
  bool start(PortIo& io, const PortTable& listed, std::string& problem);

  // From the loopback tests on, the masks are as found: the journal says
  // so. At the report, it is removed.
  void phaseBegins(RunPhase phase, uint16_t base) override;

  // The run ends before its report (a break at the banner or the port
  // list): nothing is changed then, and the journal goes.
  void runEnds();

 private:
  void removeJournal();

  const JournalFile& file_;
  std::function<void(const std::string&)> warn_;
  PortJournal journal_;
  bool kept_;
  std::string pending_;  // warnings held back until the report begins
};

// The platform's RunControl, with the journal removed before a break ends
// the run.
class JournalledRunControl final : public RunControl {
 public:
  JournalledRunControl(RunControl& inner, JournalKeeper& keeper);

  bool breakPending() override;
  [[noreturn]] void endRun(uint8_t exitCode) override;

 private:
  RunControl& inner_;
  JournalKeeper& keeper_;
};

}  // namespace zeltra::linux_host
