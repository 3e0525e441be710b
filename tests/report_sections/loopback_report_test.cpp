// The shared-IRQ and loopback sections as bytes on standard output.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/port_table.h"
#include "code_page_text.h"
#include "fake_host.h"
#include "report/loopback_report.h"
#include "report/report_writer.h"
#include "report/shared_irq_report.h"

namespace zeltra {
namespace {

using test::cp866Lines;

class LoopbackReportTest : public ::testing::Test {
 protected:
  PortState& port(PortIndex i, uint8_t irq) {
    if (table.count < i)
      table.count = i;
    PortState& p = table.ports[i];
    p.present = 1;
    p.irq = irq;
    return p;
  }

  static void passAll(PortState& p, uint16_t divisor, uint16_t dtrTicks, uint16_t rtsTicks) {
    p.loopbackDivisor = divisor;
    p.rtsCtsOk = p.dtrDsrOk = p.dtrRiOk = p.dtrDcdOk = 1;
    p.dtrDelayTicks = dtrTicks;
    p.rtsDelayTicks = rtsTicks;
  }

  std::string sharedIrq() {
    ReportWriter writer(console, control);
    printSharedIrqSection(writer, table);
    writer.flush();
    return console.output;
  }

  std::string loopback() {
    ReportWriter writer(console, control);
    printLoopbackSection(writer, table);
    writer.flush();
    return console.output;
  }

  PortTable table = {};
  test::FakeConsole console;
  test::FakeRunControl control;
};

const char kSharedHeading[] = "-- Check shared IRQ --\n";
const char kLoopbackHeadings[] =
    "-- Check ports by loopback--\n"
    "COM  RXD-TXD CTS-RTS DTR-DSR DTR-CD DTR-RI\n";

TEST_F(LoopbackReportTest, WorkedExampleComesOutByteForByte) {
  port(1, 4);
  port(2, 3);
  port(3, 4);
  table.count = 4;  // nothing answered at COM4's address
  table.ports[4].base = 0x2E8;
  table.irqShare[1][3] = NonShareable;
  table.irqShare[3][1] = Shareable;
  passAll(table.ports[1], 1, 10, 6);
  PortState& com3 = table.ports[3];
  com3.loopbackDivisor = 4;
  com3.rtsCtsOk = com3.dtrDsrOk = com3.dtrDcdOk = 1;

  ReportWriter writer(console, control);
  printSharedIrqSection(writer, table);
  printLoopbackSection(writer, table);
  writer.flush();

  std::ifstream golden(ZELTRA_WORKED_EXAMPLE, std::ios::binary);
  ASSERT_TRUE(golden) << ZELTRA_WORKED_EXAMPLE;
  std::string expected{std::istreambuf_iterator<char>(golden), {}};
  EXPECT_EQ(console.output, expected);
}

TEST_F(LoopbackReportTest, NoPresentPortLeavesHeadingsAlone) {
  table.count = 3;  // listed, none answered
  EXPECT_EQ(sharedIrq(), cp866Lines(kSharedHeading));
  console.output.clear();
  EXPECT_EQ(loopback(), cp866Lines(kLoopbackHeadings));
}

TEST_F(LoopbackReportTest, PortWithoutIrqTakesPartInNoPair) {
  port(1, 4);
  port(2, 0);
  port(3, 4);
  table.irqShare[1][3] = Shareable;
  table.irqShare[3][1] = NonShareable;
  EXPECT_EQ(sharedIrq(),
            cp866Lines(std::string(kSharedHeading) +
                       "активация OUT2 на COM1 не мешает работать IRQ4 на COM3 -> shareable\n"
                       "COM2 не работает IRQ!\n"
                       "активация OUT2 на COM3 не дает работать IRQ4 на COM1 -> non-shareable\n"));
}

TEST_F(LoopbackReportTest, ThreePortsOnOneLineGiveSixPairLinesInOrder) {
  port(1, 5);
  port(2, 5);
  port(3, 5).present = 0;  // absent: never a partner
  port(4, 5);
  port(5, 10);
  const PortIndex partners[] = {1, 2, 4};
  for (PortIndex i : partners) {
    for (PortIndex j : partners) {
      if (i != j)
        table.irqShare[i][j] = (i + j) % 2 ? Shareable : NonShareable;
    }
  }
  table.irqShare[1][3] = Shareable;  // a stale cell of an absent port is never read
  EXPECT_EQ(sharedIrq(),
            cp866Lines(std::string(kSharedHeading) +
                       "активация OUT2 на COM1 не мешает работать IRQ5 на COM2 -> shareable\n"
                       "активация OUT2 на COM1 не мешает работать IRQ5 на COM4 -> shareable\n"
                       "активация OUT2 на COM2 не мешает работать IRQ5 на COM1 -> shareable\n"
                       "активация OUT2 на COM2 не дает работать IRQ5 на COM4 -> non-shareable\n"
                       "активация OUT2 на COM4 не мешает работать IRQ5 на COM1 -> shareable\n"
                       "активация OUT2 на COM4 не дает работать IRQ5 на COM2 -> non-shareable\n"
                       "IRQ10 использует только COM5\n"));
}

TEST_F(LoopbackReportTest, UntestedPairReadsAsNonShareable) {
  port(1, 3);
  port(2, 3);
  EXPECT_EQ(sharedIrq(),
            cp866Lines(std::string(kSharedHeading) +
                       "активация OUT2 на COM1 не дает работать IRQ3 на COM2 -> non-shareable\n"
                       "активация OUT2 на COM2 не дает работать IRQ3 на COM1 -> non-shareable\n"));
}

TEST_F(LoopbackReportTest, BaudCellForEveryDivisor) {
  struct Case {
    uint16_t divisor;
    const char* cell;
  };
  for (Case c : {Case{1, "115200  "}, Case{2, " 57600  "}, Case{4, " 28800  "}, Case{8, " 14400  "},
                 Case{16, "  7200  "}, Case{32, "  3600  "}, Case{64, "  1800  "}}) {
    table = {};
    console.output.clear();
    passAll(port(1, 4), c.divisor, 0, 65535);
    EXPECT_EQ(loopback(),
              cp866Lines(std::string(kLoopbackHeadings) + "COM1 " + c.cell +
                         "  есть    есть   есть   есть  Порт исправен. 0.00/54924.66 мкс\n"))
        << "divisor " << c.divisor;
  }
}

TEST_F(LoopbackReportTest, VerdictNeedsAllFivePassesAndNamesAnAbsentPlug) {
  struct Case {
    const char* name;
    uint16_t divisor;
    uint8_t cts, dsr, dcd, ri;
    const char* row;
  };
  const Case cases[] = {
      {"signals without data", 0, 1, 1, 1, 1,
       "COM1   нет     есть    есть   есть   есть  Не все исправно. \n"},
      {"data without signals", 2, 0, 0, 0, 0,
       "COM1  57600    нет     нет    нет    нет   Не все исправно. \n"},
      {"RI alone", 0, 0, 0, 0, 1, "COM1   нет     нет     нет    нет    есть  Не все исправно. \n"},
      {"DCD before RI", 0, 0, 0, 1, 0,
       "COM1   нет     нет     нет    есть   нет   Не все исправно. \n"},
      {"nothing", 0, 0, 0, 0, 0,
       "COM1   нет     нет     нет    нет    нет   Заглушка отсутствует\n"},
  };
  for (const Case& c : cases) {
    table = {};
    console.output.clear();
    PortState& p = port(1, 4);
    p.loopbackDivisor = c.divisor;
    p.rtsCtsOk = c.cts;
    p.dtrDsrOk = c.dsr;
    p.dtrDcdOk = c.dcd;
    p.dtrRiOk = c.ri;
    p.dtrDelayTicks = 65001;
    p.rtsDelayTicks = 65001;
    EXPECT_EQ(loopback(), cp866Lines(std::string(kLoopbackHeadings) + c.row)) << c.name;
  }
}

TEST_F(LoopbackReportTest, TwoDigitIndexShiftsTheRowAndAbsentPortsAreSkipped) {
  table.count = 12;
  passAll(port(12, 4), 1, 65001, 12);
  passAll(port(9, 4), 1, 2148, 1);
  table.ports[10].loopbackDivisor = 1;  // not present: no row
  EXPECT_EQ(loopback(),
            cp866Lines(
                std::string(kLoopbackHeadings) +
                "COM9 115200    есть    есть   есть   есть  Порт исправен. 1800.23/0.84 мкс\n"
                "COM12 115200    есть    есть   есть   есть  Порт исправен. 54477.11/10.06 мкс\n"));
}

}  // namespace
}  // namespace zeltra
