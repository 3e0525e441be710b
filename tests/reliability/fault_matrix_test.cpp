// Faults a real PC can have, each run to its end on the simulated PC: the
// run must finish with exit code 0, restore what it should and print what
// the hardware implies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hw/uart_registers.h"
#include "whole_run.h"

namespace zeltra::test {
namespace {

using ::testing::Contains;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;

struct FaultCase {
  const char* name;
  const char* machine;                  // TOML
  std::optional<std::string> portList;  // TALVIREN.CFG; nullopt: none, so the four defaults
  std::vector<Matcher<const std::string&>> reportLines;  // each matches a line of the report
  const char* nowhereInReport;                           // text no line holds; null for none
  bool leftAsFound;  // every UART's divisor, LCR, MCR and IER as the run found them
  std::function<void(const WholeRun&)> alsoCheck;  // what else the case implies; may be empty
  bool trace = false;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, RunEndsAndReportsWhatTheHardwareImplies) {
  const FaultCase& c = GetParam();
  const sim::MachineDescription machine = machineFromToml(c.machine);

  const WholeRun run = runWhole(machine, {.portList = c.portList, .trace = c.trace});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(run.endedByBreak);
  const std::vector<std::string> lines = run.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), StartsWith("Game port")) << "the report runs to its end";
  for (const Matcher<const std::string&>& line : c.reportLines)
    EXPECT_THAT(lines, Contains(line)) << run.text();
  if (c.nowhereInReport != nullptr) {
    EXPECT_THAT(run.text(), Not(HasSubstr(c.nowhereInReport)));
  }
  if (c.leftAsFound) {
    EXPECT_EQ(registersChanged(machine, run.after), "");
  }
  if (c.alsoCheck)
    c.alsoCheck(run);
}

// A timer whose clock never runs, so every timed wait ends on its backstop;
// COM1 with a plug and the MCR a driver left, COM2 without a plug.
std::string deadTimerPc(const std::string& savedMcr) {
  return "[timer]\ncounts = false\n"
         "[[uart]]\nbase = 0x3F8\nregisters = { mcr = " +
         savedMcr +
         " }\nplug = {}\n"
         "[[uart]]\nbase = 0x2F8\nirq = 3\n";
}

// One port access of a text trace ("    12.000 us  out 03FC <- 0B").
struct TracedAccess {
  double atMicroseconds;
  bool isWrite;
  unsigned port;
  unsigned value;
};

// The accesses to ports base..base+7 in a text trace, in order.
std::vector<TracedAccess> accessesAt(const std::string& trace, uint16_t base) {
  std::vector<TracedAccess> found;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    TracedAccess access{};
    char direction[4] = {};
    if (std::sscanf(line.c_str(), "%lf us %3s %x %*2s %x", &access.atMicroseconds, direction,
                    &access.port, &access.value) != 4)
      continue;
    access.isWrite = std::strcmp(direction, "out") == 0;
    if ((access.isWrite || std::strcmp(direction, "in") == 0) && access.port >= base &&
        access.port < base + 8u)
      found.push_back(access);
  }
  return found;
}

void endsWithinAMinute(const WholeRun& run) {
  // Each wait ends on its backstop, a few seconds at 1 us a port access.
  EXPECT_LT(run.virtualTime, 60 * sim::kSecond);
}

const std::string kDeadTimerMcr00 = deadTimerPc("0x00");
const std::string kDeadTimerMcr03 = deadTimerPc("0x03");
const std::string kDeadTimerMcr0B = deadTimerPc("0x0B");

// A dead timer's counter never loads: its frozen power-on count reads as more
// ticks than the data wait allows, so the byte that does come back counts as
// late, while every modem signal is seen to follow.
const char kDeadTimerPluggedRow[] = "COM1   нет     есть    есть   есть   есть  Не все исправно. ";
const char kNoPlugRow2[] = "COM2   нет     нет     нет    нет    нет   Заглушка отсутствует";

const FaultCase kCases[] = {
    {"UartThatVanishesDuringTheLoopbackTestIsNotWrittenBack",
     // Gone 3 ms into the run: after the probes and IRQ detection (about a
     // millisecond), during the loopback test.
     R"(
[[uart]]
base = 0x3F8
registers = { divisor = 12, mcr = 0x0B, ier = 0x01 }
[uart.faults]
vanish_at_us = 3000
)",
     "3F8\r\n",
     {Eq("COM1 03F8  04 есть   9600 on   off  on  on  off off off off off 0")},
     nullptr,
     false,
     [](const WholeRun& run) {
       const sim::UartState& uart = run.after.uarts[0];
       EXPECT_FALSE(uart.answering);
       // Still quiet, as the probes left it: IER 0 and OUT2 off.
       EXPECT_EQ(uart.ier, 0x00);
       EXPECT_EQ(uart.mcr & MCR_OUT2, 0);
       // Nor was its saved IER 0x01 written back once it had gone: nothing
       // else writes 0x01 at base + 1 (the probes and the loopback test
       // write only DLM there, 0x00 and 0xFF).
       const std::vector<TracedAccess> accesses = accessesAt(run.textTrace, 0x3F8);
       ASSERT_FALSE(accesses.empty());
       for (const TracedAccess& a : accesses) {
         EXPECT_FALSE(a.isWrite && a.port == 0x3F9 && a.value == 0x01 && a.atMicroseconds > 3000)
             << "IER written back at " << a.atMicroseconds << " us";
       }
     },
     true},
    {"UartThatAppearsAfterTheProbesIsLeftAlone",
     // Silent in the probes, answering by the restore (COM2's loopback test
     // takes a quarter of a second): it was never read, so nothing may be
     // written into it.
     R"(
[[uart]]
base = 0x3F8
registers = { divisor = 6, lcr = 0x1B, mcr = 0x0B, ier = 0x05 }
[uart.faults]
appear_at_us = 2000
[[uart]]
base = 0x2F8
irq = 3
)",
     "3F8\r\n2F8\r\n",
     {},
     "COM1",
     true,
     [](const WholeRun& run) {
       EXPECT_TRUE(run.after.uarts[0].answering);
       // The probes tried it while it was silent; nothing touched it after.
       const std::vector<TracedAccess> accesses = accessesAt(run.textTrace, 0x3F8);
       ASSERT_FALSE(accesses.empty());
       EXPECT_LT(accesses.back().atMicroseconds, 2000.0);
     },
     true},
    {"StuckIirStillEndsEveryDrain",
     // IIR always shows an interrupt pending, on a 16550A with a plug and on
     // a 16450 without one.
     R"(
[[uart]]
base = 0x3F8
registers = { mcr = 0x03 }
plug = {}
[uart.faults]
stuck_iir = true
[[uart]]
base = 0x2F8
irq = 3
model = "16450"
registers = { mcr = 0x0B }
[uart.faults]
stuck_iir = true
)",
     "3F8\r\n2F8\r\n",
     {StartsWith("COM1 03F8 "), StartsWith("COM2 02F8 ")},
     nullptr,
     true,
     {}},
    {"LineRequestingThroughoutGivesNoIrq",
     // Another device holds IRQ 4 high all along; the UART's card only ever
     // drives it high too, so the line never changes.
     R"(
[pic]
requesting_lines = [4]
[[uart]]
base = 0x3F8
irq = 4
card = "shareable"
)",
     "3F8\r\n",
     {StartsWith("COM1 03F8  00 "), Eq("COM1 не работает IRQ!")},
     nullptr,
     true,
     {}},
    {"BusFloatingAtZeroHidesNoUartAndFindsNone",
     // A bus that reads 0x00 fails the presence test everywhere; the parallel
     // and game port checks only tell 0xFF from the rest, so they answer.
     R"(
[bus]
floating = 0x00
)",
     "",
     {Eq("LPT1 обнаружен"), Eq("Game port обнаружен")},
     "COM1 ",
     true,
     {}},
    {"DeadTimerWithDtrAndRtsSavedOnDoesNotHang",
     kDeadTimerMcr03.c_str(),
     "3F8\r\n2F8\r\n",
     {Eq(kDeadTimerPluggedRow), Eq(kNoPlugRow2)},
     nullptr,
     true,
     endsWithinAMinute},
    {"DeadTimerWithOut2SavedOnDoesNotHang",
     kDeadTimerMcr0B.c_str(),
     "3F8\r\n2F8\r\n",
     {Eq(kDeadTimerPluggedRow), Eq(kNoPlugRow2)},
     nullptr,
     true,
     endsWithinAMinute},
    {"DeadTimerWithEveryOutputSavedOffAndTheDefaultListDoesNotHang",
     kDeadTimerMcr00.c_str(),
     std::nullopt,
     {Eq(kDeadTimerPluggedRow), Eq(kNoPlugRow2)},
     nullptr,
     true,
     endsWithinAMinute},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& instance) {
                           return instance.param.name;
                         });

}  // namespace
}  // namespace zeltra::test
