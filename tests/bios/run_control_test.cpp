// The console break on the bare BIOS, and how the run ends.
#include "platform/bios/bios_run_control.h"

#include <gtest/gtest.h>

#include "disk_image.h"
#include "fake_bios.h"

namespace zeltra::bios {
namespace {

using test::DiskImage;

constexpr uint16_t kCtrlC = 0x2E03, kCtrlBreak = 0x0000, kLetter = 0x1E61, kPageDown = 0x5100;
constexpr uint8_t kBreakFlag = 0x80;

struct BootRun {
  DiskImage disk = DiskImage::make(
      {{"TALVIREN.CFG", "3F8\r\n"}, {"ZELTRA.TXT", std::string(1022, ' ') + "\r\n"}});
  Fat12Volume volume{disk};
  ReportLog log;
  VgaConsole console{log};
  BiosRunControl control{console, log, volume};

  std::string logged() const {
    std::string text;
    for (uint16_t k = 0; k < log.length(); ++k)
      text += static_cast<char>(log.at(k));
    return text;
  }
};

TEST(BiosRunControl, SeesCtrlCAndCtrlBreakAndDropsOtherKeys) {
  const struct {
    const char* what;
    std::vector<uint16_t> keys;
    bool flag;
    bool pending;
  } cases[] = {
      {"nothing pressed", {}, false, false},
      {"Ctrl-C", {kCtrlC}, false, true},
      {"Ctrl-C behind other keys", {kLetter, kPageDown, kCtrlC}, false, true},
      {"Ctrl-Break's key", {kCtrlBreak}, false, true},
      {"Ctrl-Break's flag", {}, true, true},
      {"other keys only", {kLetter, kPageDown}, false, false},
  };
  for (const auto& c : cases) {
    fake::reset();
    BootRun run;
    fake::pressKeys(c.keys);
    if (c.flag)
      fake::memory(0x40, 0x71) = kBreakFlag;
    EXPECT_EQ(run.control.breakPending(), c.pending) << c.what;
    EXPECT_EQ(fake::keysLeft(), 0u) << c.what << ": keys left in the buffer";
    EXPECT_EQ(fake::memory(0x40, 0x71), 0) << c.what << ": the flag stays set";
    EXPECT_FALSE(run.control.breakPending()) << c.what << ": seen twice";
  }
}

TEST(BiosRunControl, ABreakEndsTheRunWithANoteTheSavedReportAndTheRestartLine) {
  fake::reset();
  BootRun run;
  run.console.writeText("ZELTRA the check.\r\nCOM1 03F8");  // cut inside a line
  EXPECT_THROW(run.control.endRun(255), fake::NoMoreKeys);
  const std::string report =
      "ZELTRA the check.\r\nCOM1 03F8\r\n-- Broken off by Ctrl-C or Ctrl-Break --\r\n";
  EXPECT_EQ(run.logged(), report +
                              "\r\nThe report is saved as ZELTRA.TXT on the boot disk.\r\n"
                              "Press Ctrl-Alt-Del to restart the PC.\r\n");
  EXPECT_EQ(run.disk.file("ZELTRA.TXT"),
            report + std::string(1024 - report.size() - 2, ' ') + "\r\n");
  EXPECT_EQ(fake::screensAtKeyWait().at(0)[5], "Press Ctrl-Alt-Del to restart the PC.");
}

TEST(BiosRunControl, TheEndOfARunSavesTheReportWithoutANote) {
  fake::reset();
  BootRun run;
  run.console.writeText("ZELTRA the check.\r\n");
  run.disk.writeProtected = true;
  EXPECT_THROW(run.control.endRun(0), fake::NoMoreKeys);
  EXPECT_EQ(
      run.logged(),
      "ZELTRA the check.\r\n\r\nThe report is not saved: the boot disk could not be written.\r\n"
      "Press Ctrl-Alt-Del to restart the PC.\r\n");
}

}  // namespace
}  // namespace zeltra::bios
