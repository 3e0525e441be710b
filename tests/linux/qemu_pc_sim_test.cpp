// The simulated PC described as QEMU's guest (qemu-pc.toml) gives the report
// that zeltra gives in the QEMU guest (expected/defaults/stdout.txt), so a
// change in the core that moves one moves the other, and the QEMU test's
// expectations can be checked on this machine without booting anything.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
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

TEST(QemuPcOnTheSimulatedPc, GivesTheReportOfTheQemuGuest) {
  // No TALVIREN.CFG: the default list.
  const test::WholeRun run = test::runWhole(test::machineNamed(ZELTRA_QEMU_PC_TOML));

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(asExpectedText(run.report), readFile(ZELTRA_QEMU_EXPECTED_REPORT));
  // What the guest's `after` scenario shows the run leaving behind.
  EXPECT_EQ(run.after.masterMask, 0xB8);
  EXPECT_EQ(run.after.slaveMask, 0xFF);
}

}  // namespace
}  // namespace zeltra::linux_host
