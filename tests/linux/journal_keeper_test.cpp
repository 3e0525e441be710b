// The journal through a run, as the run's phases go by: on disk before the
// first write, brought up to date when the probes are over, gone once the
// report begins or a break ends the run; and the ports a killed run left
// that the safety checks now refuse are left alone and named.
#include "platform/linux/journal_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/run_diagnostic.h"
#include "base/run_ended.h"
#include "fake_host.h"
#include "platform/linux/left_run_recovery.h"
#include "platform/linux/state_directory.h"
#include "scripted_port_io.h"
#include "temp_dir.h"

namespace zeltra::linux_host {
namespace {

using test::TempDir;

PortTable tableOf(std::initializer_list<uint16_t> bases) {
  PortTable table = {};
  for (uint16_t base : bases)
    table.ports[++table.count].base = base;
  return table;
}

class JournalKeeperTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    std::optional<StateDirectory> opened = StateDirectory::open(temp_ / "zeltra", problem);
    ASSERT_TRUE(opened) << problem;
    directory_ = std::move(opened);
    file_.emplace(*directory_);
    keeper_.emplace(*file_, [this](const std::string& line) { warnings_ += line; });
  }
  FoundJournal onDisk() const { return file_->read(); }

  TempDir temp_;
  std::optional<StateDirectory> directory_;
  std::optional<JournalFile> file_;
  std::optional<JournalKeeper> keeper_;
  std::string warnings_;
  test::ScriptedPortIo io_;
};

TEST_F(JournalKeeperTest, FollowsTheRunsPhases) {
  std::string problem;
  ASSERT_TRUE(keeper_->start(io_, tableOf({0x3F8, 0x2F8}), problem)) << problem;
  FoundJournal found = onDisk();
  ASSERT_EQ(found.kind, FoundJournal::Kind::Journal) << found.problem;
  EXPECT_EQ(found.journal.ports.size(), 2u);
  EXPECT_TRUE(found.journal.masksMayHoldProbes);

  for (RunPhase phase : {RunPhase::Presence, RunPhase::IrqAndFifo, RunPhase::SharedIrq}) {
    keeper_->phaseBegins(phase, 0);
    EXPECT_TRUE(onDisk().journal.masksMayHoldProbes);
  }
  keeper_->phaseBegins(RunPhase::Loopback, 0);
  for (RunPhase phase : {RunPhase::DataLoopback, RunPhase::SignalLoopback, RunPhase::Restore,
                         RunPhase::InterruptControllerEnd}) {
    keeper_->phaseBegins(phase, phase == RunPhase::Restore ? 0 : 0x3F8);
    found = onDisk();
    ASSERT_EQ(found.kind, FoundJournal::Kind::Journal);
    EXPECT_FALSE(found.journal.masksMayHoldProbes);
  }
  keeper_->phaseBegins(RunPhase::Report, 0);
  EXPECT_EQ(onDisk().kind, FoundJournal::Kind::None);
  // A break in the report comes after it is gone.
  keeper_->runEnds();
  EXPECT_EQ(onDisk().kind, FoundJournal::Kind::None);
  EXPECT_EQ(warnings_, "");
}

TEST_F(JournalKeeperTest, NeedsNoJournalWithoutAPortToTouch) {
  std::string problem;
  ASSERT_TRUE(keeper_->start(io_, tableOf({0xFFF9, 0xFFFF, 0x0020, 0x0CF8}), problem)) << problem;
  EXPECT_TRUE(io_.accesses().empty());
  EXPECT_EQ(onDisk().kind, FoundJournal::Kind::None);
  keeper_->phaseBegins(RunPhase::Loopback, 0);
  keeper_->phaseBegins(RunPhase::Report, 0);
  EXPECT_EQ(onDisk().kind, FoundJournal::Kind::None);
  EXPECT_EQ(warnings_, "");
}

TEST_F(JournalKeeperTest, AJournalThatCannotBeWrittenStopsTheRunWithThePortsAsFound) {
  std::filesystem::create_directory(temp_ / "zeltra" / "journal.new");
  std::string problem;
  EXPECT_FALSE(keeper_->start(io_, tableOf({0x3F8}), problem));
  EXPECT_EQ(problem, (temp_ / "zeltra" / "journal.new").string() + ": Is a directory");
  // Not a single write: the first entry could not be kept.
  for (const test::Access& access : io_.accesses())
    EXPECT_EQ(access.kind, test::Access::In) << test::describe(access);
  EXPECT_EQ(onDisk().kind, FoundJournal::Kind::None);
}

TEST_F(JournalKeeperTest, SaysWhenItCannotRemoveTheJournalOnlyOnceTheReportBegins) {
  std::string problem;
  ASSERT_TRUE(keeper_->start(io_, tableOf({0x3F8}), problem)) << problem;
  // Something that no removal of a file takes away.
  std::filesystem::remove(temp_ / "zeltra" / "journal");
  std::filesystem::create_directory(temp_ / "zeltra" / "journal");
  std::filesystem::create_directory(temp_ / "zeltra" / "journal" / "inside");
  keeper_->phaseBegins(RunPhase::Loopback, 0);
  keeper_->phaseBegins(RunPhase::Restore, 0);
  EXPECT_EQ(warnings_, "");
  keeper_->phaseBegins(RunPhase::Report, 0);
  const std::string journal = (temp_ / "zeltra" / "journal").string();
  EXPECT_EQ(warnings_,
            "zeltra: the journal could not be brought up to date: " + journal +
                ": Is a directory.\n"
                "zeltra: every port is as found, but the journal could not be removed: " +
                journal + ": Is a directory; the next run will put the same values back.\n");
}

// A whole run on the simulated PC, broken off at the banner: nothing of the
// ports was changed, and the journal goes with the run.
TEST_F(JournalKeeperTest, ABreakBeforeThePortsAreTouchedTakesTheJournalAlong) {
  std::string problem;
  ASSERT_TRUE(keeper_->start(io_, tableOf({0x3F8}), problem)) << problem;
  ASSERT_EQ(onDisk().kind, FoundJournal::Kind::Journal);
  test::FakeConsole console;
  test::FakePortListFile portList;
  portList.content = "3F8\r\n";
  test::FakeRunControl control;
  control.breakAtPoll = 1;
  JournalledRunControl runControl(control, *keeper_);
  Platform platform{io_, console, portList, runControl, FinalControllerState::AsFound};
  io_.clearAccesses();
  EXPECT_THROW(runDiagnostic(platform, &*keeper_), RunEnded);
  EXPECT_TRUE(io_.accesses().empty());
  EXPECT_EQ(onDisk().kind, FoundJournal::Kind::None);
}

TEST(LeftRunRecovery, LeavesAloneWhatTheSafetyChecksRefuse) {
  PortTable journalled = tableOf({0x3F8, 0x2F8, 0x0020, 0x3E8, 0x2E8});
  PortSafety safety;
  safety.busy.push_back(
      {2, 0x2F8, "ttyS1", {{LineUser::Kind::Process, 77, "getty", "/dev/ttyS1", ""}}});
  // An early console on a port the serial driver does not have.
  safety.busy.push_back(
      {5, 0x2E8, "", {{LineUser::Kind::Console, 0, "", "", "earlyprintk=serial,0x2e8"}}});
  safety.foreign.push_back({3, 0x0020, {0x20, 0x21, "pic1", 0}, false});
  // What cannot be seen is the listed ports' concern: the run went on past
  // it (--force), and so does this.
  safety.unchecked.push_back("/proc/ioports cannot be read");
  std::string lines;
  PortTable allowed = portsToPutBack(journalled, safety, lines);
  ASSERT_EQ(allowed.count, 2);
  EXPECT_EQ(allowed.ports[1].base, 0x3F8);
  EXPECT_EQ(allowed.ports[2].base, 0x3E8);
  EXPECT_EQ(lines,
            "zeltra: 02F8, left mid-test by an earlier run, is not put back: ttyS1 is in use now; "
            "close and open it again (restart its getty) so that the kernel's driver sets it up "
            "anew.\n"
            "zeltra: 0020, left mid-test by an earlier run, is not put back: its registers lie in "
            "0020-0021, which belongs to pic1.\n"
            "zeltra: 02E8, left mid-test by an earlier run, is not put back: the kernel writes its "
            "early console there.\n");

  test::ScriptedPortIo io;
  PortJournal journal;
  journal.masksMayHoldProbes = false;
  for (uint16_t base : std::initializer_list<uint16_t>{0x3F8, 0x2F8, 0x0020, 0x3E8})
    journal.ports.push_back({base, 0x03, 0x0B, 0x08, 0x0060, true, true});
  // Nothing answers on the scripted bus: every presence test fails.
  EXPECT_EQ(putBackLeftRun(io, journal, allowed),
            "zeltra: an earlier run ended mid-test, before it put the ports back; none of its "
            "ports needed putting back: no UART answers there, or none was changed yet.\n");
  // Only the allowed ports' registers are touched.
  for (const test::Access& access : io.accesses()) {
    if (access.kind == test::Access::In || access.kind == test::Access::Out) {
      EXPECT_TRUE(access.port >= 0x3E8 && access.port < 0x400) << test::describe(access);
    }
  }
  EXPECT_EQ(putBackLeftRun(io, journal, PortTable{}),
            "zeltra: an earlier run ended mid-test, before it put the ports back; none of its "
            "ports may be touched now, so nothing was put back.\n");
}

}  // namespace
}  // namespace zeltra::linux_host
