// A console break at every console and file operation of a whole run in
// turn, on the typical simulated PC: the run ends with exit code 255, the
// report is cut exactly there, no port is touched and no file is written
// after it, and a break during the report comes only once every UART is
// written back and the interrupt controllers are finished.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "whole_run.h"

namespace zeltra::test {
namespace {

constexpr uint8_t kFinalMasterMask = 0xB8;

// The typical PC after a driver unmasked IRQ 3 and IRQ 4: the run ends with
// the master mask at 0xB8 all the same, so a break taken before the final
// interrupt-controller sequence shows.
const sim::MachineDescription& unmaskedTypical() {
  static const sim::MachineDescription description = [] {
    sim::MachineDescription d = machineNamed("typical");
    d.masterMask = 0xA0;
    return d;
  }();
  return description;
}

struct BreakCase {
  const char* name;
  std::optional<std::string> portList;  // TALVIREN.CFG as found
  bool characterDevice;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(ConsoleBreak, AtEveryOperationInTurn) {
  const BreakCase& c = GetParam();
  // The clean run writes to a character device, unbuffered, so its output at
  // each poll is all the report put out before it, whatever the case's mode.
  const WholeRun clean = runWhole(unmaskedTypical(), {.portList = c.portList});
  ASSERT_NE(clean.before.masterMask, kFinalMasterMask);
  ASSERT_EQ(clean.exitCode, 0);
  ASSERT_FALSE(clean.endedByBreak);
  ASSERT_EQ(clean.after.masterMask, kFinalMasterMask);
  const int polls = static_cast<int>(clean.polls.size());
  ASSERT_GT(polls, clean.fileOperations) << "every file operation is polled, and the console";
  RecordProperty("polls", polls);

  for (int k = 1; k <= polls; ++k) {
    SCOPED_TRACE(::testing::Message() << "break at poll " << k << " of " << polls);
    const WholeRun run =
        runWhole(unmaskedTypical(),
                 {.portList = c.portList, .characterDevice = c.characterDevice, .breakAtPoll = k});
    const PollRecord& then = clean.polls[static_cast<size_t>(k - 1)];

    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(run.endedByBreak);
    EXPECT_EQ(run.polls.size(), static_cast<size_t>(k)) << "polled after the break";

    // What was written before the break reached the console, flushed, and
    // nothing after it.
    EXPECT_EQ(run.report, clean.report.substr(0, then.outputBytes));

    // The break is taken only before the hardware is touched or after the
    // final interrupt-controller sequence, and nothing touches a port after it.
    EXPECT_EQ(run.accessesAfterBreak, 0u);
    EXPECT_EQ(run.portAccesses, then.portAccesses);
    if (then.portAccesses == 0) {
      EXPECT_EQ(run.after, clean.before) << "broken off before the hardware";
    } else {
      EXPECT_EQ(run.after, clean.after) << "broken off in the report";
      EXPECT_EQ(run.after.masterMask, kFinalMasterMask);
      EXPECT_TRUE(run.after.interruptsEnabled);
    }

    // No file operation follows the break: the file operations made are
    // those the clean run had made by that poll.
    EXPECT_EQ(run.fileOperations, then.fileOperations);
    if (run.fileOperations == clean.fileOperations) {
      EXPECT_EQ(run.portList, clean.portList);
    }
  }
}

const std::string kTypicalList = "3F8\r\n2F8\r\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleBreak,
    ::testing::Values(BreakCase{"NoFileCharacterDevice", std::nullopt, true},
                      BreakCase{"NoFileToFile", std::nullopt, false},
                      BreakCase{"OwnListCharacterDevice", kTypicalList, true},
                      BreakCase{"OwnListToFile", kTypicalList, false},
                      BreakCase{"EmptyFileCharacterDevice", std::string(), true}),
    [](const ::testing::TestParamInfo<BreakCase>& instance) { return instance.param.name; });

}  // namespace
}  // namespace zeltra::test
