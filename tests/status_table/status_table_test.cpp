// The port status table, byte for byte: CP866 text, CR LF line ends, every
// cell as the report defines it.
#include "report/status_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "code_page_text.h"
#include "fake_host.h"

namespace zeltra::test {
namespace {

const char* const kHeader = "Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc";

// Lines in UTF-8 as they appear on the screen, each ended by CR LF.
std::string report(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += utf8ToCp866(line) + "\r\n";
  return text;
}

std::string print(const PortTable& table) {
  FakeConsole console;
  FakeRunControl control;
  ReportWriter out(console, control);
  printStatusTable(out, table);
  out.flush();
  return console.output;
}

struct Found {
  uint16_t base;
  uint8_t irq;
  bool fifo;
  uint16_t divisor;
  uint8_t mcr;
  uint8_t msr;
};

void put(PortTable& table, PortIndex i, const Found& found) {
  PortState& port = table.ports[i];
  port.present = 1;
  port.base = found.base;
  port.irq = found.irq;
  port.hasFifo = found.fifo ? 1 : 0;
  port.savedDivisor = found.divisor;
  port.savedMcr = found.mcr;
  port.savedMsr = found.msr;
}

TEST(StatusTable, FourPortsWithOneAbsentAndOneBlockedLine) {
  PortTable table = {};
  table.count = 4;
  put(table, 1, {0x3F8, 4, true, 12, 0x0B, 0xB0});
  put(table, 2, {0x2F8, 3, false, 0, 0x00, 0x00});
  put(table, 3, {0x3E8, 4, true, 1, 0x03, 0x00});
  table.ports[4].base = 0x2E8;
  table.irqShare[1][3] = NonShareable;
  table.irqShare[3][1] = Shareable;

  EXPECT_EQ(print(table), report({
                              kHeader,
                              "COM1 03F8  04 есть   9600 on  !блокирует IRQ на COM3  off  on  on  "
                              "on  on  on  off off 0",
                              "COM2 02F8  03 нет  ...... off  off  off off off off off off off 0",
                              "COM3 03E8  04 есть 115200 off  off  on  on  off off off off off 0",
                          }));
}

TEST(StatusTable, TwoBlockedPortsAndATwoDigitIndex) {
  PortTable table = {};
  table.count = 16;
  for (PortIndex i = 1; i <= 16; ++i)
    table.ports[i].base = static_cast<uint16_t>(0x100 + 8 * i);
  put(table, 1, {0x3F8, 5, true, 6, 0x08, 0x00});
  put(table, 2, {0x2F8, 5, false, 12, 0x00, 0x00});
  put(table, 4, {0x2E8, 5, false, 12, 0x00, 0x00});
  put(table, 12, {0x2A0, 10, false, 384, 0x1F, 0xF0});
  table.irqShare[1][2] = NonShareable;
  table.irqShare[1][4] = NonShareable;
  table.irqShare[2][1] = Shareable;

  std::string text = print(table);

  EXPECT_EQ(text,
            report({
                kHeader,
                "COM1 03F8  05 есть  19200 on  !блокирует IRQ на COM2 !блокирует IRQ на COM4  "
                "off  off off off off off off off 0",
                "COM2 02F8  05 нет    9600 off  off  off off off off off off off 0",
                "COM4 02E8  05 нет    9600 off  off  off off off off off off off 0",
                "COM12 02A0  0A нет     300 on   on   on  on  on  on  on  on  on  1",
            }));
}

TEST(StatusTable, NoPortPresentGivesTheHeaderAlone) {
  PortTable table = {};
  table.count = 4;
  for (PortIndex i = 1; i <= 4; ++i)
    table.ports[i].base = kDefaultPorts[i];

  EXPECT_EQ(print(table), report({kHeader}));
}

// The one row of a table whose only port is COM1.
std::string rowFor(const Found& found) {
  PortTable table = {};
  table.count = 1;
  put(table, 1, found);
  std::string text = print(table);
  std::string header = report({kHeader});
  EXPECT_EQ(text.substr(0, header.size()), header);
  return text.substr(header.size());
}

struct BaudCase {
  uint16_t divisor;
  const char* cell;
};

class BaudCell : public ::testing::TestWithParam<BaudCase> {};

TEST_P(BaudCell, IsTheClockOverTheDivisorInSevenCharacters) {
  const BaudCase& c = GetParam();
  std::string row = rowFor({0x3F8, 4, false, c.divisor, 0x00, 0x00});

  EXPECT_EQ(row, report({std::string("COM1 03F8  04 нет ") + c.cell +
                         " off  off  off off off off off off off 0"}));
  EXPECT_EQ(row.size(), 65u + 2u);  // one byte per character in CP866
}

INSTANTIATE_TEST_SUITE_P(Divisors, BaudCell,
                         ::testing::Values(BaudCase{1, " 115200"}, BaudCase{12, "   9600"},
                                           BaudCase{7, "  16457"}, BaudCase{384, "    300"},
                                           BaudCase{65535, "      1"}, BaudCase{0, " ......"}));

TEST(StatusTable, IrqCellIsTwoHexDigits) {
  EXPECT_EQ(rowFor({0x2A0, 10, true, 12, 0x00, 0x00}),
            report({"COM1 02A0  0A есть   9600 off  off  off off off off off off off 0"}));
  EXPECT_EQ(rowFor({0x2A0, 0, true, 12, 0x00, 0x00}),
            report({"COM1 02A0  00 есть   9600 off  off  off off off off off off off 0"}));
}

TEST(StatusTable, EachLineCellFollowsItsOwnBit) {
  // One bit at a time: the cell under the bit's own column turns on.
  struct Case {
    uint8_t mcr;
    uint8_t msr;
    const char* cells;
  } cases[] = {
      {0x08, 0x00, " on   off  off off off off off off off 0"},  // OUT2
      {0x04, 0x00, " off  on   off off off off off off off 0"},  // OUT1
      {0x02, 0x00, " off  off  on  off off off off off off 0"},  // RTS
      {0x01, 0x00, " off  off  off on  off off off off off 0"},  // DTR
      {0x00, 0x80, " off  off  off off on  off off off off 0"},  // DCD
      {0x00, 0x20, " off  off  off off off on  off off off 0"},  // DSR
      {0x00, 0x10, " off  off  off off off off on  off off 0"},  // CTS
      {0x00, 0x40, " off  off  off off off off off on  off 0"},  // RI
      {0x00, 0x0F, " off  off  off off off off off off off 0"},  // delta bits: shown nowhere
      {0x1F, 0x00, " on   on   on  on  off off off off on  1"},  // LOOP and etc 1
      {0x20, 0x00, " off  off  off off off off off off off 2"},  // bit 5 shows in etc alone
      {0x30, 0x00, " off  off  off off off off off off on  3"},  // LOOP is etc's low bit too
      {0xE0, 0x00, " off  off  off off off off off off off E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rowFor({0x3F8, 0, false, 12, c.mcr, c.msr}),
              report({std::string("COM1 03F8  00 нет    9600") + c.cells}))
        << "MCR " << int(c.mcr) << " MSR " << int(c.msr);
  }
}

class BlockedList : public ::testing::Test {
 protected:
  PortTable table = {};

  void SetUp() override {
    table.count = 5;
    for (PortIndex i = 1; i <= 5; ++i)
      put(table, i, {static_cast<uint16_t>(0x300 + 8 * i), 4, false, 12, 0x00, 0x00});
  }

  // The first row's OUT2 cell with whatever follows it, up to the OUT1 cell.
  std::string out2CellOfCom1() {
    std::string text = print(table);
    size_t rowStart = text.find("\r\n") + 2;
    std::string row = text.substr(rowStart, text.find("\r\n", rowStart) - rowStart);
    const size_t out2 = 25;  // after "COM1 0308  04 нет    9600"
    size_t out1 = row.rfind(" off  off off off off off off off ");
    return row.substr(out2, out1 - out2);
  }
};

TEST_F(BlockedList, ListsNonShareablePortsInAscendingOrderWithABlankAfterEach) {
  table.ports[1].savedMcr = 0x08;
  table.irqShare[1][5] = NonShareable;
  table.irqShare[1][2] = NonShareable;
  table.irqShare[1][3] = Shareable;  // shareable and untested pairs are not listed

  EXPECT_EQ(out2CellOfCom1(), utf8ToCp866(" on  !блокирует IRQ на COM2 !блокирует IRQ на COM5 "));
}

TEST_F(BlockedList, OnlyOut2OnAndAnIrqShowIt) {
  table.irqShare[1][2] = NonShareable;

  EXPECT_EQ(out2CellOfCom1(), " off ");  // OUT2 off: hidden

  table.ports[1].savedMcr = 0x08;
  table.ports[1].irq = 0;
  EXPECT_EQ(out2CellOfCom1(), " on  ");  // no IRQ: hidden

  table.ports[1].irq = 4;
  table.irqShare[1][2] = Shareable;
  EXPECT_EQ(out2CellOfCom1(), " on  ");  // nothing blocked
}

TEST(StatusTable, IndicesTenToSixteenShiftTheirRowsByOne) {
  PortTable table = {};
  table.count = 16;
  for (PortIndex i = 1; i <= 16; ++i)
    put(table, i, {static_cast<uint16_t>(0x200 + 8 * i), 3, false, 12, 0x00, 0x00});

  std::string text = print(table);

  std::vector<std::string> lines = {kHeader};
  for (int i = 1; i <= 16; ++i) {
    char base[8];
    std::snprintf(base, sizeof base, "%04X", 0x200 + 8 * i);
    lines.push_back("COM" + std::to_string(i) + " " + base +
                    "  03 нет    9600 off  off  off off off off off off off 0");
  }
  EXPECT_EQ(text, report(lines));
}

}  // namespace
}  // namespace zeltra::test
