// The viewer after the run: the log on rows 1 to 24, a status line on row
// 25, and the keys that scroll it.
#include "platform/bios/report_viewer.h"

#include <gtest/gtest.h>

#include "fake_bios.h"
#include "platform/bios/text_screen.h"
#include "platform/bios/vga_console.h"

namespace zeltra::bios {
namespace {

constexpr uint16_t kHome = 0x4700, kUp = 0x4800, kPageUp = 0x4900, kEnd = 0x4F00, kDown = 0x5000,
                   kPageDown = 0x5100, kGreyPageDown = 0x51E0, kOther = 0x1E61;

std::string status(int first, int last, int count) {
  return " Lines " + std::to_string(first) + "-" + std::to_string(last) + " of " +
         std::to_string(count) + " | PgUp PgDn Up Down Home End | Ctrl-Alt-Del restarts";
}

// Shows a log of `lines` lines ("line 1" ...) and presses `keys`; returns
// the screens shown while it waited for each key and after the last.
std::vector<std::vector<std::string>> view(int lines, const std::vector<uint16_t>& keys) {
  fake::reset();
  ReportLog log;
  for (int n = 1; n <= lines; ++n)
    for (char byte : "line " + std::to_string(n) + "\r\n")
      log.append(static_cast<uint8_t>(byte));
  fake::pressKeys(keys);
  EXPECT_THROW(viewReport(log), fake::NoMoreKeys);
  return fake::screensAtKeyWait();
}

TEST(ReportViewer, StartsAtTheEndAndScrollsWithTheKeys) {
  const std::vector<uint16_t> keys = {kHome,     kDown,   kDown, kUp, kPageDown,
                                      kPageDown, kPageUp, kEnd,  kUp, kGreyPageDown,
                                      kOther,    kHome,   kUp};
  // With 60 lines the last page starts at line 37.
  const int tops[] = {37, 1, 2, 3, 2, 26, 37, 13, 37, 36, 37, 37, 1, 1};
  auto screens = view(60, keys);
  ASSERT_EQ(screens.size(), keys.size() + 1);
  for (size_t k = 0; k < screens.size(); ++k) {
    const int top = tops[k];
    EXPECT_EQ(screens[k][0], "line " + std::to_string(top)) << "after key " << k;
    EXPECT_EQ(screens[k][23], "line " + std::to_string(top + 23)) << "after key " << k;
    EXPECT_EQ(screens[k][24], status(top, top + 23, 60)) << "after key " << k;
  }
  EXPECT_EQ(fake::screenAttribute(24, 0), kInverse);
}

TEST(ReportViewer, AShortLogStaysOnOnePage) {
  auto screens = view(3, {kPageDown, kEnd, kDown});
  for (const auto& screen : screens) {
    EXPECT_EQ(screen[0], "line 1");
    EXPECT_EQ(screen[2], "line 3");
    EXPECT_EQ(screen[3], "");
    EXPECT_EQ(screen[24], status(1, 3, 3));
  }
}

TEST(ReportViewer, WrapsLongLinesAsTheConsoleDid) {
  fake::reset();
  ReportLog log;
  for (char byte : std::string(85, 'b') + "\r\nend\r\n")
    log.append(static_cast<uint8_t>(byte));
  EXPECT_THROW(viewReport(log), fake::NoMoreKeys);
  const auto& screen = fake::screensAtKeyWait().at(0);
  EXPECT_EQ(screen[0], std::string(80, 'b'));
  EXPECT_EQ(screen[1], "bbbbb");
  EXPECT_EQ(screen[2], "end");
  EXPECT_EQ(screen[24], status(1, 3, 3));
}

TEST(ReportViewer, ShowsEveryLineAsTheConsoleShowedIt) {
  // Wrapped and exactly full lines, a lone CR that writes over the line's
  // start, a lone LF.
  const std::string text =
      std::string(85, 'b') + "\r\nabc\rX\r\none\ntwo\r\n" + std::string(80, 'c') + "\r\nend\r\n";
  fake::reset();
  ReportLog log;
  VgaConsole console(log);
  console.writeText(text.c_str());
  std::vector<std::string> written;
  for (uint8_t row = 0; row < 8; ++row)
    written.push_back(fake::screenRow(row));
  ASSERT_EQ(written[2], "Xbc");
  ASSERT_EQ(written[6], "end");

  EXPECT_THROW(viewReport(log), fake::NoMoreKeys);
  const auto& viewed = fake::screensAtKeyWait().at(0);
  for (uint8_t row = 0; row < 8; ++row)
    EXPECT_EQ(viewed[row], written[row]) << "row " << int{row};
  EXPECT_EQ(viewed[24], status(1, 7, 7));
}

}  // namespace
}  // namespace zeltra::bios
