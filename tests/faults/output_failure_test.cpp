// Standard output failing at every write of a whole run in turn, on the
// typical simulated PC: the run goes on to its end and leaves the machine as
// a clean run does, and the report stops at the failed write, except that a
// failure in the banner or first heading is forgotten when the port list is
// read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/run_diagnostic.h"
#include "report/report_writer.h"
#include "whole_run.h"

namespace zeltra::test {
namespace {

const sim::MachineDescription& typical() {
  static const sim::MachineDescription description = machineNamed("typical");
  return description;
}

// No TALVIREN.CFG: the default list is written.
WholeRun runTypical(bool characterDevice, int failAtWrite, bool failForever) {
  return runWhole(
      typical(),
      {.characterDevice = characterDevice, .failAtWrite = failAtWrite, .failForever = failForever});
}

// How many writes the banner and first heading take, up to the flush that
// opens the port-list step.
int bannerWrites(bool characterDevice) {
  FakeConsole console;
  console.characterDevice = characterDevice;
  FakeRunControl control;
  ReportWriter out(console, control);
  printBanner(out);
  out.beginPortList();
  return console.writes;
}

// writes[from] up to writes[to - 1], as far as there are any.
std::vector<std::string> slice(const std::vector<std::string>& writes, size_t from, size_t to) {
  std::vector<std::string> part;
  for (size_t k = from; k < to && k < writes.size(); ++k)
    part.push_back(writes[k]);
  return part;
}

std::string joined(const std::vector<std::string>& writes, size_t from, size_t to) {
  std::string text;
  for (size_t k = from; k < to && k < writes.size(); ++k)
    text += writes[k];
  return text;
}

class OutputFailure : public ::testing::TestWithParam<bool> {};

TEST_P(OutputFailure, EveryWritePositionInTurn) {
  const bool characterDevice = GetParam();
  const WholeRun clean = runTypical(characterDevice, 0, false);
  ASSERT_EQ(clean.exitCode, 0);
  ASSERT_FALSE(clean.endedByBreak);
  const size_t writes = clean.attempts.size();
  const size_t banner = static_cast<size_t>(bannerWrites(characterDevice));
  ASSERT_GE(writes, 2) << "a report of more than one write";
  ASSERT_LT(banner, writes);
  ASSERT_EQ(joined(clean.attempts, 0, writes), clean.report);
  const size_t reportFrom = banner;  // first write after the banner
  RecordProperty("writes", static_cast<int>(writes));

  for (bool forever : {true, false}) {
    for (size_t k = 1; k <= writes; ++k) {
      SCOPED_TRACE(::testing::Message()
                   << (characterDevice ? "character device" : "file") << ", write " << k << " of "
                   << writes << " fails" << (forever ? " and every later one" : " alone"));
      const WholeRun run = runTypical(characterDevice, static_cast<int>(k), forever);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_FALSE(run.endedByBreak);
      EXPECT_EQ(run.after, clean.after);
      EXPECT_EQ(run.portList, clean.portList) << "the port list does not depend on the console";

      const size_t failed = k - 1;  // index of the failing write
      if (k <= banner) {
        // The banner is cut at the failed write; the port-list step clears
        // the failure, and the writes after it are made as in the clean run
        // (an output that still fails is latched again at the first of them).
        const size_t resumed = forever ? reportFrom + 1 : clean.attempts.size();
        std::vector<std::string> expected = slice(clean.attempts, 0, k);
        for (std::string& write : slice(clean.attempts, reportFrom, resumed))
          expected.push_back(write);
        EXPECT_EQ(run.attempts, expected);
        EXPECT_EQ(run.report, forever ? joined(clean.attempts, 0, failed)
                                      : joined(clean.attempts, 0, failed) +
                                            joined(clean.attempts, reportFrom, writes));
      } else {
        // Latched: nothing is written after the failed write.
        EXPECT_EQ(run.attempts.size(), k);
        EXPECT_EQ(run.report, joined(clean.attempts, 0, failed));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Console, OutputFailure, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& instance) {
                           return instance.param ? "CharacterDevice" : "File";
                         });

}  // namespace
}  // namespace zeltra::test
