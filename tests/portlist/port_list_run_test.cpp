// What the text of TALVIREN.CFG changes about a whole run on the simulated
// PC: line ends and blanks change nothing, a line that is not an address is
// skipped and never touched as a port, and a list read before the run (as
// zeltra on Linux reads it) gives the run the list read by the run itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "whole_run.h"

namespace zeltra::test {
namespace {

// Everything a run shows of itself: its report, every port access in order
// and the state it leaves.
void expectTheSameRun(const WholeRun& run, const WholeRun& reference) {
  EXPECT_EQ(run.exitCode, reference.exitCode);
  EXPECT_EQ(run.report, reference.report);
  EXPECT_EQ(run.textTrace, reference.textTrace);
  EXPECT_EQ(run.after, reference.after);
}

TEST(PortListRun, LineEndsAndBlanksGiveTheSameRunAsCrLf) {
  struct Case {
    const char* machine;
    std::vector<std::string> bases;
  };
  const Case machines[] = {
      {"typical", {"3F8", "2F8", "3E8", "2E8"}},
      {"shared-irq", {"3F8", "2F8", "3E8", "2E8"}},
      {"sixteen",
       {"100", "108", "110", "118", "120", "128", "130", "138", "140", "148", "150", "158", "160",
        "168", "170", "178"}},
  };
  struct Form {
    const char* name;
    const char* before;
    const char* after;
    const char* lineEnd;
  };
  const Form forms[] = {
      {"LF", "", "", "\n"},
      {"CR", "", "", "\r"},
      {"blanks and tabs around the digits, LF", " \t", "\t ", "\n"},
  };
  for (const Case& m : machines) {
    const sim::MachineDescription machine = machineNamed(m.machine);
    std::string crLf;
    for (const std::string& base : m.bases)
      crLf += base + "\r\n";
    const WholeRun reference = runWhole(machine, {.portList = crLf, .trace = true});
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(m.machine) + ", " + form.name);
      std::string list;
      for (const std::string& base : m.bases)
        list += form.before + base + form.after + form.lineEnd;
      const WholeRun run = runWhole(machine, {.portList = list, .trace = true});
      expectTheSameRun(run, reference);
      EXPECT_EQ(run.portList, list) << "the file was rewritten";
      EXPECT_TRUE(run.skippedLines.empty());
    }
    // Mixed line ends, as a file edited on two systems may have them.
    std::string mixed;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (size_t k = 0; k < m.bases.size(); ++k)
      mixed += m.bases[k] + ends[k % 3];
    expectTheSameRun(runWhole(machine, {.portList = mixed, .trace = true}), reference);
  }
}

// The lines that are not addresses are skipped and named; the run is the
// run of the addresses alone, and no port is made of the skipped text.
TEST(PortListRun, SkippedLinesAreNamedAndNeverTouched) {
  const sim::MachineDescription machine = machineNamed("typical");
  const WholeRun reference = runWhole(machine, {.portList = "3F8\r\n2F8\r\n", .trace = true});
  const std::string list = "COM1\n3F8\n0x2F8\n  \t\t2F8 \n3F8h\n";
  const WholeRun run = runWhole(machine, {.portList = list, .trace = true});
  expectTheSameRun(run, reference);
  EXPECT_EQ(run.portList, list);
  EXPECT_EQ(run.skippedLines, (std::vector<HeardLine>{{1, "COM1"}, {3, "0x2F8"}, {5, "3F8h"}}));
}

// A file of skipped lines only: the run of the four defaults, and the file
// the user wrote is kept.
TEST(PortListRun, OnlySkippedLinesRunTheDefaultsAndKeepTheFile) {
  const sim::MachineDescription machine = machineNamed("typical");
  const WholeRun reference = runWhole(machine, {.trace = true});
  const std::string list = "COM1\r\nCOM2\r\n";
  const WholeRun run = runWhole(machine, {.portList = list, .trace = true});
  expectTheSameRun(run, reference);
  EXPECT_EQ(run.portList, list);
  EXPECT_EQ(run.skippedLines.size(), 2u);
}

TEST(PortListRun, AListReadBeforeTheRunGivesTheSameRun) {
  // Twenty bases, of which the run takes sixteen.
  std::string sixteen;
  for (int n = 0; n < 20; ++n) {
    char line[8];
    std::snprintf(line, sizeof line, "%X\n", 0x100 + 8 * n);
    sixteen += line;
  }
  const std::optional<std::string> lists[] = {
      std::nullopt, std::string(), "2F8\r\n3F8\r\n", "COM1\n3F8\n", "COM1\r\n", sixteen,
  };
  for (const char* name : {"typical", "sixteen"}) {
    const sim::MachineDescription machine = machineNamed(name);
    for (const std::optional<std::string>& list : lists) {
      SCOPED_TRACE(std::string(name) + " with " + testing::PrintToString(list));
      const WholeRun reference = runWhole(machine, {.portList = list, .trace = true});
      const WholeRun run =
          runWhole(machine, {.portList = list, .trace = true, .readListFirst = true});
      expectTheSameRun(run, reference);
      EXPECT_EQ(run.portList, reference.portList);
      EXPECT_EQ(run.skippedLines, reference.skippedLines);
    }
  }
}

}  // namespace
}  // namespace zeltra::test
