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
#include "typical_pc.h"

namespace zeltra::test {
namespace {

struct Outcome {
  int exitCode;
  bool ended;
  std::vector<std::string> attempts;  // every write() call, failed or not
  std::string output;                 // what reached standard output
  MachineState machine;
  std::optional<std::string> file;
};

Outcome runTypical(bool characterDevice, int failAtWrite, bool failForever) {
  ChunkedConsole console;
  console.characterDevice = characterDevice;
  console.failAtWrite = failAtWrite;
  console.failForever = failForever;
  FakePortListFile file;  // no TALVIREN.CFG: the default list is written
  TypicalRun run(console, file);
  int exitCode = run.run();
  return {exitCode,    run.ended, console.attempts, console.output, stateOf(run.machine),
          file.content};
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

std::string joined(const std::vector<std::string>& writes, size_t from, size_t to) {
  std::string text;
  for (size_t k = from; k < to && k < writes.size(); ++k)
    text += writes[k];
  return text;
}

class OutputFailure : public ::testing::TestWithParam<bool> {};

TEST_P(OutputFailure, EveryWritePositionInTurn) {
  const bool characterDevice = GetParam();
  const Outcome clean = runTypical(characterDevice, 0, false);
  ASSERT_EQ(clean.exitCode, 0);
  ASSERT_FALSE(clean.ended);
  const int writes = static_cast<int>(clean.attempts.size());
  const int banner = bannerWrites(characterDevice);
  ASSERT_GE(writes, 2) << "a report of more than one write";
  ASSERT_LT(banner, writes);
  ASSERT_EQ(joined(clean.attempts, 0, writes), clean.output);
  const size_t reportFrom = static_cast<size_t>(banner);  // first write after the banner
  RecordProperty("writes", writes);

  for (bool forever : {true, false}) {
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(::testing::Message()
                   << (characterDevice ? "character device" : "file") << ", write " << k << " of "
                   << writes << " fails" << (forever ? " and every later one" : " alone"));
      const Outcome run = runTypical(characterDevice, k, forever);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_FALSE(run.ended);
      EXPECT_EQ(run.machine, clean.machine);
      EXPECT_EQ(run.file, clean.file) << "the port list does not depend on the console";

      const size_t failed = static_cast<size_t>(k - 1);  // index of the failing write
      if (k <= banner) {
        // The banner is cut at the failed write; the port-list step clears
        // the failure, and the writes after it are made as in the clean run
        // (an output that still fails is latched again at the first of them).
        const size_t resumed = forever ? reportFrom + 1 : clean.attempts.size();
        std::vector<std::string> expected(clean.attempts.begin(), clean.attempts.begin() + k);
        expected.insert(expected.end(), clean.attempts.begin() + reportFrom,
                        clean.attempts.begin() + resumed);
        EXPECT_EQ(run.attempts, expected);
        EXPECT_EQ(run.output, forever ? joined(clean.attempts, 0, failed)
                                      : joined(clean.attempts, 0, failed) +
                                            joined(clean.attempts, reportFrom, writes));
      } else {
        // Latched: nothing is written after the failed write.
        EXPECT_EQ(run.attempts.size(), static_cast<size_t>(k));
        EXPECT_EQ(run.output, joined(clean.attempts, 0, failed));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Console, OutputFailure, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "CharacterDevice" : "File";
                         });

}  // namespace
}  // namespace zeltra::test
