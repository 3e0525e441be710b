// The simulated PC described as QEMU's guest (qemu-pc.toml) gives the report
// that zeltra gives in the QEMU guest (expected/defaults/stdout.txt), so a
// change in the core that moves one moves the other, and the QEMU test's
// expectations can be checked on this machine without booting anything.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/run_diagnostic.h"
#include "fake_host.h"
#include "machine.h"
#include "machine_loader.h"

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
  iconv_t convert = iconv_open("UTF-8", "CP866");
  std::string in = cp866;
  std::string out(in.size() * 3, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t fromLeft = in.size(), toLeft = out.size();
  iconv(convert, &from, &fromLeft, &to, &toLeft);
  iconv_close(convert);
  out.resize(out.size() - toLeft);
  out = std::regex_replace(out, std::regex("\r\n"), "\n");
  return std::regex_replace(out, std::regex("[0-9]+\\.[0-9]{2}"), "#.##");
}

TEST(QemuPcOnTheSimulatedPc, GivesTheReportOfTheQemuGuest) {
  sim::LoadResult loaded = sim::loadMachineFile(ZELTRA_QEMU_PC_TOML);
  ASSERT_TRUE(loaded) << loaded.error->describe();
  sim::Machine machine(*loaded.machine);
  test::FakeConsole console;
  test::FakePortListFile portList;  // no TALVIREN.CFG: the default list
  test::FakeRunControl control;
  Platform platform{machine.io(), console, portList, control};

  EXPECT_EQ(runDiagnostic(platform), 0);
  EXPECT_EQ(asExpectedText(console.output), readFile(ZELTRA_QEMU_EXPECTED_REPORT));
  // What the guest's `after` scenario shows the run leaving behind.
  EXPECT_EQ(machine.masterMask(), 0xB8);
  EXPECT_EQ(machine.slaveMask(), 0xFF);
}

}  // namespace
}  // namespace zeltra::linux_host
