// The simulated PC described as QEMU's guest (qemu-pc.toml) gives the
// reports that zeltra gives in the QEMU guest (expected/<scenario>/), so a
// change in the core that moves one moves the other, and the QEMU test's
// expectations can be checked on this machine without booting anything.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "code_page_text.h"
#include "whole_run.h"

namespace zeltra::linux_host {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The form qemu-test.sh compares in: UTF-8, LF line ends, "#.##" for every
// figure with two decimals.
std::string asExpectedText(const std::string& cp866) {
  std::string out = zeltra::test::cp866ToUtf8(cp866);
  std::string text;
  for (size_t k = 0; k < out.size(); ++k) {
    if (out[k] == '\r' && k + 1 < out.size() && out[k + 1] == '\n')
      continue;
    // Digits, a point and two digits: "#.##".
    if (std::isdigit(static_cast<unsigned char>(out[k]))) {
      size_t end = k;
      while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end])))
        ++end;
      if (end + 2 < out.size() && out[end] == '.' &&
          std::isdigit(static_cast<unsigned char>(out[end + 1])) &&
          std::isdigit(static_cast<unsigned char>(out[end + 2]))) {
        text += "#.##";
        k = end + 2;
        continue;
      }
      text.append(out, k, end - k);
      k = end - 1;
      continue;
    }
    text += out[k];
  }
  return text;
}

// The guest's scenarios that run the whole diagnostic as root: the same
// TALVIREN.CFG (scenarios/<name>/), the same report and the same file after
// the run (expected/<name>/). In `loopback` the report line of the echo port
// is the first of its timing-bound forms: the plug's byte is back at once.
class QemuPcOnTheSimulatedPc : public ::testing::TestWithParam<const char*> {};

TEST_P(QemuPcOnTheSimulatedPc, GivesTheReportOfTheQemuGuest) {
  const std::filesystem::path here = ZELTRA_QEMU_TEST_DIR;
  const std::string scenario = GetParam();
  std::optional<std::string> listedFile;  // no TALVIREN.CFG unless the scenario has one
  const std::filesystem::path listed = here / "scenarios" / scenario / "TALVIREN.CFG";
  if (std::filesystem::exists(listed))
    listedFile = readFile(listed.string());

  // As zeltra on Linux: the kernel owns the interrupt controllers.
  const test::WholeRun run =
      test::runWhole(test::machineNamed((here / "qemu-pc.toml").string()),
                     {.portList = listedFile, .finalControllers = FinalControllerState::AsFound});

  EXPECT_EQ(run.exitCode, 0);
  const std::filesystem::path expected = here / "expected" / scenario;
  EXPECT_EQ(asExpectedText(run.report), readFile((expected / "stdout.txt").string()));
  ASSERT_TRUE(run.portList);
  EXPECT_EQ(asExpectedText(*run.portList), readFile((expected / "TALVIREN.CFG.txt").string()));
  // What the guest's `after` scenario shows a run leaving behind.
  EXPECT_EQ(run.after.masterMask, 0xFF);
  EXPECT_EQ(run.after.slaveMask, 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, QemuPcOnTheSimulatedPc,
                         ::testing::Values("defaults", "listed", "loopback"));

}  // namespace
}  // namespace zeltra::linux_host
