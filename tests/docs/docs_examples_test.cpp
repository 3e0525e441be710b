// Every machine the documentation shows runs, and gives what its text says:
// the TOML examples of sim/machine/MACHINE-FORMAT.md and of zeltra-sim(1),
// the preset reports the README prints, and the break the manual page's
// example names. The documents themselves are read, so an example that is
// changed without its text, or the other way round, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "whole_run.h"

namespace zeltra::test {
namespace {

std::string readSource(const std::string& relative) {
  std::ifstream file(std::string(ZELTRA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << relative;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The text between `open` (after `from`) and the next `close`; empty when
// either is missing.
std::string between(const std::string& text, const std::string& from, const std::string& open,
                    const std::string& close) {
  size_t at = text.find(from);
  if (at == std::string::npos)
    return "";
  size_t start = text.find(open, at);
  if (start == std::string::npos)
    return "";
  start += open.size();
  size_t end = text.find(close, start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

bool hasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The workshop PC, as both documents describe it: COM1 and COM3 on IRQ 4,
// COM1's card blocking COM3, COM3's card letting COM1 through, COM1's plug
// passing at 57600 baud without its DTR-RI wire, a printer on LPT1, and
// nothing on IRQ 5 for all its noise.
void expectTheWorkshop(const std::string& toml, const char* where) {
  SCOPED_TRACE(where);
  ASSERT_FALSE(toml.empty()) << "no example found";
  const WholeRun run = runWhole(machineFromToml(toml));
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> lines = run.lines();
  const std::string report = run.text();
  EXPECT_TRUE(hasLineStarting(lines, "COM1 03F8  04 ")) << report;
  EXPECT_TRUE(hasLineStarting(lines, "COM3 03E8  04 ")) << report;
  EXPECT_TRUE(
      hasLine(lines, "активация OUT2 на COM1 не дает работать IRQ4 на COM3 -> non-shareable"))
      << report;
  EXPECT_TRUE(hasLine(lines, "активация OUT2 на COM3 не мешает работать IRQ4 на COM1 -> shareable"))
      << report;
  EXPECT_TRUE(hasLineStarting(lines, "COM1  57600    есть    есть   есть   нет   ")) << report;
  EXPECT_TRUE(hasLine(lines, "LPT1 обнаружен")) << report;
  EXPECT_EQ(report.find("IRQ5"), std::string::npos) << report;
  EXPECT_FALSE(hasLineStarting(lines, "COM1 03F8  05") || hasLineStarting(lines, "COM3 03E8  05"));
}

TEST(DocumentedMachines, TheFormatsExampleGivesWhatItsTextSays) {
  const std::string doc = readSource("sim/machine/MACHINE-FORMAT.md");
  expectTheWorkshop(between(doc, "## Example", "```toml\n", "```"), "MACHINE-FORMAT.md");
}

TEST(DocumentedMachines, TheManualPagesExampleGivesWhatItsTextSays) {
  const std::string page = readSource("sim/cli/zeltra-sim.1");
  expectTheWorkshop(between(page, "An example", ".nf\n", ".fi\n"), "zeltra-sim.1");
}

// A line of a README block that stands for lines left out.
bool isElision(const std::string& line) {
  return line.rfind("...", 0) == 0;
}

// The report matches the README's lines, where a line starting "..."
// stands for any number of lines left out there.
std::string differenceFromShown(const std::vector<std::string>& shown,
                                const std::vector<std::string>& actual) {
  size_t at = 0;
  bool skipping = false;
  for (const std::string& line : shown) {
    if (isElision(line)) {
      skipping = true;
      continue;
    }
    if (skipping) {
      while (at < actual.size() && actual[at] != line)
        ++at;
      skipping = false;
    }
    if (at >= actual.size() || actual[at] != line) {
      return "the report has " + (at < actual.size() ? "\"" + actual[at] + "\"" : "no more lines") +
             " where the README shows \"" + line + "\"";
    }
    ++at;
  }
  if (!skipping && at != actual.size())
    return "the report goes on with \"" + actual[at] + "\" after the README's last line";
  return "";
}

struct ShownRun {
  const char* preset;
  // The README's commands before the report, when it shows any.
  std::vector<std::string> commands;
  bool everyPortListed;  // the commands list every port in TALVIREN.CFG
};

void PrintTo(const ShownRun& c, std::ostream* os) {
  *os << c.preset;
}

class ReadmeRun : public ::testing::TestWithParam<ShownRun> {};

TEST_P(ReadmeRun, IsTheReportThePresetGives) {
  const ShownRun& c = GetParam();
  const std::string readme = readSource("README.md");
  const std::string block =
      between(readme, "\n`" + std::string(c.preset) + "`: ", "```\n", "```\n");
  ASSERT_FALSE(block.empty()) << "no block for " << c.preset;
  std::vector<std::string> shown = splitLines(block);
  std::vector<std::string> commands;
  while (!shown.empty() && shown.front().rfind("$ ", 0) == 0) {
    commands.push_back(shown.front());
    shown.erase(shown.begin());
  }
  EXPECT_EQ(commands, c.commands);

  const sim::MachineDescription machine = machineNamed(c.preset);
  RunOptions options;
  if (c.everyPortListed)
    options.portList = portListFor(machine);
  const WholeRun run = runWhole(machine, options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(differenceFromShown(shown, run.lines()), "") << run.text();
}

INSTANTIATE_TEST_SUITE_P(
    Presets, ReadmeRun,
    ::testing::Values(
        ShownRun{"typical", {}, false}, ShownRun{"shared-irq", {}, false},
        ShownRun{"plugs", {}, false}, ShownRun{"fifo64", {}, false}, ShownRun{"empty", {}, false},
        ShownRun{"sixteen",
                 {"$ mkdir run16 && for n in $(seq 0 15); do printf '%X\\r\\n' $((0x100 + 8 * n)); "
                  "done > run16/TALVIREN.CFG",
                  "$ zeltra-sim --machine sixteen --dir run16 --encoding utf8"},
                 true}),
    [](const ::testing::TestParamInfo<ShownRun>& instance) {
      std::string name = instance.param.preset;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

// zeltra-sim(1): "--break-at 3" breaks after the banner and its line end,
// before the first heading.
TEST(DocumentedMachines, TheManualPagesBreakExampleStopsAfterTheBanner) {
  const std::string page = readSource("sim/cli/zeltra-sim.1");
  ASSERT_NE(page.find("zeltra-sim \\-\\-break\\-at 3; echo $?"), std::string::npos);
  const WholeRun run = runWhole(machineNamed("typical"), {.breakAtPoll = 3});
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.report, "ZELTRA the check.\r\n");
}

// The README names each program by where the build puts it, relative to
// the build folder it calls build/.
TEST(Readme, SaysWhereTheBuildPutsEachProgram) {
  const std::string readme = readSource("README.md");
  const std::string buildDir = std::string(ZELTRA_BUILD_DIR) + "/";
  std::istringstream programs(ZELTRA_PROGRAMS);
  for (std::string path; std::getline(programs, path, '|');) {
    ASSERT_EQ(path.rfind(buildDir, 0), 0u) << path;
    const std::string named = "build/" + path.substr(buildDir.size());
    const std::string folder = named.substr(0, named.rfind('/') + 1);
    const std::string file = named.substr(folder.size());
    const bool byPath = readme.find("`" + named + "`") != std::string::npos;
    const bool byFolderAndName = readme.find("`" + folder) != std::string::npos &&
                                 readme.find("`" + file + "`") != std::string::npos;
    EXPECT_TRUE(byPath || byFolderAndName)
        << "the README does not say the build leaves " << file << " in " << folder;
  }
}

// A run in the repository's root leaves TALVIREN.CFG there; git ignores it.
TEST(Readme, TheRootsPortListIsIgnoredByGit) {
  const std::string source = ZELTRA_SOURCE_DIR;
  if (std::system(("git -C '" + source + "' rev-parse --git-dir > /dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "not a git checkout, or no git";
  EXPECT_EQ(std::system(("git -C '" + source + "' check-ignore -q TALVIREN.CFG").c_str()), 0);
}

}  // namespace
}  // namespace zeltra::test
