// A console break at every console and file operation of a whole run in
// turn, on the typical simulated PC: the run ends with exit code 255, the
// report is cut exactly there, no port is touched and no file is written
// after it, and a break during the report comes only once every UART is
// written back and the interrupt controllers are finished.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "typical_pc.h"

namespace zeltra::test {
namespace {

constexpr uint8_t kFinalMasterMask = 0xB8;

// The typical PC after a driver unmasked IRQ 3 and IRQ 4: the run ends with
// the master mask at 0xB8 all the same, so a break taken before the final
// interrupt-controller sequence shows.
const sim::MachineDescription& unmaskedTypical() {
  static const sim::MachineDescription description = [] {
    sim::MachineDescription d = typicalDescription();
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
  FakeConsole cleanConsole;
  FakePortListFile cleanFile;
  cleanFile.content = c.portList;
  TypicalRun clean(cleanConsole, cleanFile, unmaskedTypical());
  clean.control.file = &cleanFile;
  const MachineState before = stateOf(clean.machine);
  ASSERT_NE(before.masterMask, kFinalMasterMask);
  ASSERT_EQ(clean.run(), 0);
  ASSERT_FALSE(clean.ended);
  const MachineState restored = stateOf(clean.machine);
  ASSERT_EQ(restored.masterMask, kFinalMasterMask);
  const int polls = static_cast<int>(clean.control.outputAtPoll.size());
  ASSERT_GT(polls, cleanFile.operations) << "every file operation is polled, and the console";
  RecordProperty("polls", polls);

  for (int k = 1; k <= polls; ++k) {
    SCOPED_TRACE(::testing::Message() << "break at poll " << k << " of " << polls);
    FakeConsole console;
    console.characterDevice = c.characterDevice;
    FakePortListFile file;
    file.content = c.portList;
    TypicalRun run(console, file, unmaskedTypical());
    run.control.breakAtPoll = k;

    EXPECT_EQ(run.run(), 255);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.control.outputAtPoll.size(), static_cast<size_t>(k)) << "polled after the break";

    // What was written before the break reached the console, flushed, and
    // nothing after it.
    const size_t written = clean.control.outputAtPoll[k - 1];
    EXPECT_EQ(console.output, cleanConsole.output.substr(0, written));

    // The break is taken only before the hardware is touched or after the
    // final interrupt-controller sequence; the sealed port I/O fails the
    // test on any access after it.
    const uint64_t accessed = clean.control.accessesAtPoll[k - 1];
    EXPECT_EQ(run.io.accesses, accessed);
    if (accessed == 0) {
      EXPECT_EQ(stateOf(run.machine), before) << "broken off before the hardware";
    } else {
      EXPECT_EQ(stateOf(run.machine), restored) << "broken off in the report";
      EXPECT_EQ(run.machine.masterMask(), kFinalMasterMask);
      EXPECT_TRUE(run.machine.interruptsEnabled());
    }

    // No file operation follows the break: the file operations made are
    // those the clean run had made by that poll.
    EXPECT_EQ(file.operations, clean.control.fileOperationsAtPoll[k - 1]);
    if (file.operations == cleanFile.operations) {
      EXPECT_EQ(file.content, cleanFile.content);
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
    [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zeltra::test
