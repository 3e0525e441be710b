// A run killed at any port write is put right by the next one: on a
// simulated PC, a run with its journal is cut off just before each write to
// a UART or an interrupt controller in turn, the next run's recovery reads
// the journal the cut-off run left in a folder of the test's own, and every
// UART's divisor, LCR, MCR and IER and both masks must then be as found.
// The recovery itself is cut off too, and recovered again.
#include "platform/linux/left_run_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/run_diagnostic.h"
#include "base/run_ended.h"
#include "fake_host.h"
#include "hw/pic_registers.h"
#include "platform/linux/journal_file.h"
#include "platform/linux/journal_keeper.h"
#include "platform/linux/state_directory.h"
#include "sim/machine/machine.h"
#include "temp_dir.h"
#include "whole_run.h"

namespace zeltra::linux_host {
namespace {

using test::TempDir;

// COM1 with a plug, found with interrupts and OUT2 on at 1200 baud; COM2
// found with its divisor latch open (DLAB set); COM3 found in loop mode,
// sharing IRQ 4 with COM1; nothing at 2E8. Lines 3, 4 and 5 are open on
// the master, so the IRQ probes change both masks.
constexpr char kMachine[] = R"(
name = "journalled"
summary = "ports found in states of their own, masks that the probes change"

[pic]
master_mask = 0x42
slave_mask = 0x01

[[uart]]
base = 0x3F8
model = "16550A"
irq = 4
registers = { divisor = 0x60, lcr = 0x03, mcr = 0x0B, ier = 0x08 }
plug = {}

[[uart]]
base = 0x2F8
model = "16450"
irq = 3
registers = { divisor = 0x0C, lcr = 0x83, mcr = 0x03, ier = 0x05 }

[[uart]]
base = 0x3E8
model = "8250"
irq = 4
card = "shareable"
registers = { divisor = 0x180, lcr = 0x1B, mcr = 0x1F, ier = 0x0F }
)";

// The list names COM1 twice: it is journalled once, as first found.
constexpr uint16_t kListed[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3F8};

struct Killed {};

bool isUartOrController(uint16_t port) {
  for (uint16_t base : std::initializer_list<uint16_t>{0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
    if (port >= base && port < base + 8)
      return true;
  }
  return port == kPicMasterCommand || port == kPicMasterMask || port == kPicSlaveCommand ||
         port == kPicSlaveMask;
}

// Passes every access on, and is killed just before its N-th write to a UART
// or an interrupt controller (0: never). Counts those writes.
class KillingPortIo final : public PortIo {
 public:
  KillingPortIo(PortIo& inner, long killAt) : inner_(inner), killAt_(killAt) {}

  uint8_t inByte(uint16_t port) override { return inner_.inByte(port); }
  void outByte(uint16_t port, uint8_t value) override {
    if (isUartOrController(port)) {
      if (++writes_ == killAt_)
        throw Killed{};
      written_.push_back(port);
    }
    inner_.outByte(port, value);
  }
  long writes() const { return writes_; }
  // The port of each of those writes that was made, in order.
  const std::vector<uint16_t>& written() const { return written_; }

 private:
  // An uninterrupted stretch on this bus is one on the machine's.
  void beginUninterrupted() override { innerSection_.emplace(inner_); }
  void endUninterrupted() override { innerSection_.reset(); }

  PortIo& inner_;
  long killAt_;
  long writes_ = 0;
  std::vector<uint16_t> written_;
  std::optional<UninterruptedSection> innerSection_;
};

PortTable listedTable() {
  PortTable table = {};
  for (uint16_t base : kListed)
    table.ports[++table.count].base = base;
  return table;
}

class LeftRunRecoveryTest : public testing::Test {
 protected:
  LeftRunRecoveryTest() : description_(test::machineFromToml(kMachine)) {}

  void SetUp() override {
    std::string problem;
    directory_ = StateDirectory::open(temp_ / "zeltra", problem);
    ASSERT_TRUE(directory_) << problem;
  }

  // A run with its journal, killed before its `killAt`-th write (0: never);
  // returns the ports of the writes it made.
  std::vector<uint16_t> runKilledAt(sim::Machine& machine, long killAt) {
    KillingPortIo io(machine.io(), killAt);
    JournalFile file(*directory_);
    JournalKeeper keeper(file, [this](const std::string& line) { warnings_ += line; });
    test::FakeConsole console;
    test::FakePortListFile portList;
    portList.content = "3F8\r\n2F8\r\n3E8\r\n2E8\r\n3F8\r\n";
    test::FakeRunControl control;
    JournalledRunControl runControl(control, keeper);
    Platform platform{io, console, portList, runControl, FinalControllerState::AsFound};
    try {
      std::string problem;
      EXPECT_TRUE(keeper.start(io, listedTable(), problem)) << problem;
      runDiagnostic(platform, &keeper);
    } catch (const Killed&) {
    }
    return io.written();
  }

  // The next run's recovery, killed before its `killAt`-th write (0: never):
  // what it printed, or "" when it found no journal.
  std::string recoverKilledAt(sim::Machine& machine, long killAt) {
    KillingPortIo io(machine.io(), killAt);
    JournalFile file(*directory_);
    FoundJournal found = file.read();
    EXPECT_NE(found.kind, FoundJournal::Kind::Unusable) << found.problem;
    if (found.kind != FoundJournal::Kind::Journal)
      return "";
    std::string said;
    try {
      said = putBackLeftRun(io, found.journal, journalledTable(found.journal));
    } catch (const Killed&) {
      return "killed";
    }
    std::string problem;
    EXPECT_TRUE(file.remove(problem)) << problem;
    return said;
  }

  // Every UART register the run changes and both masks, against the
  // description's.
  std::string changedFromFound(const sim::Machine& machine) {
    test::MachineState now = test::stateOf(machine);
    std::string changes = test::registersChanged(description_, now);
    if (now.masterMask != description_.masterMask)
      changes += "master mask " + std::to_string(now.masterMask) + "\n";
    if (now.slaveMask != description_.slaveMask)
      changes += "slave mask " + std::to_string(now.slaveMask) + "\n";
    return changes;
  }

  sim::MachineDescription description_;
  // The journal is synced at every step, as on /run: on a memory file system
  // where there is one, as /run is.
  TempDir temp_{std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path()};
  std::optional<StateDirectory> directory_;
  std::string warnings_;
};

TEST_F(LeftRunRecoveryTest, ARunToItsEndLeavesNoJournal) {
  sim::Machine machine(description_);
  EXPECT_FALSE(runKilledAt(machine, 0).empty());
  EXPECT_EQ(changedFromFound(machine), "");
  EXPECT_EQ(JournalFile(*directory_).read().kind, FoundJournal::Kind::None);
  EXPECT_EQ(warnings_, "");
}

TEST_F(LeftRunRecoveryTest, ARunKilledAtAnyWriteIsPutRightByTheNext) {
  long writes = 0;
  {
    sim::Machine machine(description_);
    writes = static_cast<long>(runKilledAt(machine, 0).size());
  }
  ASSERT_GT(writes, 100);
  for (long killAt = 1; killAt <= writes; ++killAt) {
    sim::Machine machine(description_);
    runKilledAt(machine, killAt);
    std::string said = recoverKilledAt(machine, 0);
    EXPECT_EQ(changedFromFound(machine), "") << "killed before write " << killAt << "; " << said;
    EXPECT_EQ(JournalFile(*directory_).read().kind, FoundJournal::Kind::None);
  }
}

TEST_F(LeftRunRecoveryTest, ARecoveryKilledAtAnyWriteIsPutRightByTheNext) {
  long writes = 0;
  {
    sim::Machine machine(description_);
    writes = static_cast<long>(runKilledAt(machine, 0).size());
  }
  // Runs killed at a spread of points through their work.
  for (long killAt = 1; killAt <= writes; killAt += writes / 12) {
    long recoveryWrites = 0;
    {
      sim::Machine machine(description_);
      runKilledAt(machine, killAt);
      KillingPortIo counting(machine.io(), 0);
      FoundJournal found = JournalFile(*directory_).read();
      ASSERT_EQ(found.kind, FoundJournal::Kind::Journal) << "killed before write " << killAt;
      putBackLeftRun(counting, found.journal, journalledTable(found.journal));
      recoveryWrites = counting.writes();
      std::string problem;
      ASSERT_TRUE(JournalFile(*directory_).remove(problem)) << problem;
    }
    for (long recoveryKilledAt = 1; recoveryKilledAt <= recoveryWrites; ++recoveryKilledAt) {
      sim::Machine machine(description_);
      runKilledAt(machine, killAt);
      EXPECT_EQ(recoverKilledAt(machine, recoveryKilledAt), "killed");
      recoverKilledAt(machine, 0);
      EXPECT_EQ(changedFromFound(machine), "")
          << "run killed before write " << killAt << ", its recovery before write "
          << recoveryKilledAt;
    }
  }
}

TEST_F(LeftRunRecoveryTest, TheNextRunSaysWhatItPutBack) {
  std::vector<uint16_t> written;
  {
    sim::Machine machine(description_);
    written = runKilledAt(machine, 0);
  }
  // The write after the first probe mask is OR'ed into the master's.
  long inProbe = std::find(written.begin(), written.end(), kPicMasterMask) - written.begin() + 2;
  const std::string ended = "zeltra: an earlier run ended mid-test, before it put the ports back; ";
  struct Case {
    const char* what;
    long killAt;
    std::string said;
  };
  const Case cases[] = {
      // COM2's divisor was known from reads alone, so it is written back
      // in any case; the others' LCR only where DLAB is left set.
      {"killed before its first write: nothing changed yet", 1,
       ended + "02F8 is put back as that run found it.\n"},
      {"killed between the two writes that read COM1's divisor", 2,
       ended + "03F8 and 02F8 are put back as that run found them.\n"},
      {"killed in its IRQ probe", inProbe,
       ended + "03F8, 02F8, 03E8 and the interrupt masks are put back as that run found them.\n"},
      {"killed as it put the last port back", static_cast<long>(written.size()),
       ended + "03F8, 02F8 and 03E8 are put back as that run found them.\n"},
  };
  for (const Case& c : cases) {
    sim::Machine machine(description_);
    runKilledAt(machine, c.killAt);
    EXPECT_EQ(recoverKilledAt(machine, 0), c.said) << c.what;
  }
}

}  // namespace
}  // namespace zeltra::linux_host
