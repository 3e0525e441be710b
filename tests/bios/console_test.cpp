// The VGA console while the report is written: a terminal on the text
// screen, and a log of every byte.
#include "platform/bios/vga_console.h"

#include <gtest/gtest.h>

#include "fake_bios.h"
#include "platform/bios/text_screen.h"

namespace zeltra::bios {
namespace {

class VgaConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }

  void write(const std::string& text) {
    EXPECT_TRUE(console.write(reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint16_t>(text.size())));
  }

  std::string logged() const {
    std::string text;
    for (uint16_t k = 0; k < log.length(); ++k)
      text += static_cast<char>(log.at(k));
    return text;
  }

  ReportLog log;
  VgaConsole console{log};
};

TEST_F(VgaConsoleTest, IsACharacterDeviceThatKeepsEveryByte) {
  EXPECT_TRUE(console.isCharacterDevice());
  write("ZELTRA the check.\r\n-- ");
  write("Detected --\r\n");
  EXPECT_EQ(fake::screenRow(0), "ZELTRA the check.");
  EXPECT_EQ(fake::screenRow(1), "-- Detected --");
  EXPECT_EQ(fake::screenAttribute(0, 0), kNormal);
  EXPECT_EQ(logged(), "ZELTRA the check.\r\n-- Detected --\r\n");
}

TEST_F(VgaConsoleTest, ALineOfMoreThan80CharactersGoesOnInTheNextRow) {
  write(std::string(80, 'a') + "\r\n" + std::string(85, 'b') + "\r\nc\r\n");
  EXPECT_EQ(fake::screenRow(0), std::string(80, 'a'));  // exactly 80: no empty row after it
  EXPECT_EQ(fake::screenRow(1), std::string(80, 'b'));
  EXPECT_EQ(fake::screenRow(2), "bbbbb");
  EXPECT_EQ(fake::screenRow(3), "c");
}

TEST_F(VgaConsoleTest, ScrollsUpOnceTheScreenIsFull) {
  for (int n = 1; n <= 30; ++n)
    write("line " + std::to_string(n) + "\r\n");
  // Line 30's line end leaves the cursor on an empty last row.
  EXPECT_EQ(fake::screenRow(0), "line 7");
  EXPECT_EQ(fake::screenRow(23), "line 30");
  EXPECT_EQ(fake::screenRow(24), "");
}

}  // namespace
}  // namespace zeltra::bios
