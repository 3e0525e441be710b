// Faults a real PC can have, each run to its end on the simulated PC: the
// run must finish with exit code 0, restore what it should and print what
// the hardware implies.
#include <gtest/gtest.h>

#include <string>

#include "app/run_diagnostic.h"
#include "code_page_text.h"
#include "fake_host.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "sim/machine/presets.h"

namespace zeltra {
namespace {

struct RunResult {
  std::string report;  // UTF-8
  uint8_t exitCode;
};

RunResult runOn(sim::Machine& machine, const std::string& portList) {
  test::FakeConsole console;
  test::FakePortListFile file;
  file.content = portList;
  test::FakeRunControl control;
  Platform platform{machine.io(), console, file, control};
  uint8_t exitCode = runDiagnostic(platform);
  return {test::cp866ToUtf8(console.output), exitCode};
}

sim::MachineDescription describe(const std::string& toml) {
  sim::LoadResult result = sim::parseMachine(toml, "fault.toml");
  if (!result)
    ADD_FAILURE() << result.error->describe();
  return result ? *result.machine : sim::MachineDescription{};
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr const char* kOnePort = "3F8\r\n";

TEST(FaultMatrix, UartThatVanishesAfterTheProbesIsNotWrittenBack) {
  // Gone 3 ms into the run: after the probes and IRQ detection (about a
  // millisecond), during the loopback test.
  sim::Machine machine(describe(R"(
[[uart]]
base = 0x3F8
registers = { divisor = 12, mcr = 0x0B, ier = 0x01 }
[uart.faults]
vanish_at_us = 3000
)"));
  RunResult run = runOn(machine, kOnePort);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(contains(run.report, "COM1 03F8  04 есть   9600 on ")) << run.report;
  EXPECT_TRUE(contains(run.report, "Game port")) << "the report runs to its end";
  EXPECT_FALSE(machine.uart(0).answering);
}

TEST(FaultMatrix, UartThatAppearsLaterIsNotWrittenBack) {
  // Silent in the probes, answering by the restore (COM2's loopback test
  // takes a quarter of a second): it was never read, so nothing may be
  // written into it.
  sim::Machine machine(describe(R"(
[[uart]]
base = 0x3F8
registers = { divisor = 6, lcr = 0x1B, mcr = 0x0B, ier = 0x05 }
[uart.faults]
appear_at_us = 2000
[[uart]]
base = 0x2F8
irq = 3
)"));
  RunResult run = runOn(machine, "3F8\r\n2F8\r\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(contains(run.report, "COM1")) << run.report;
  sim::UartState after = machine.uart(0);
  EXPECT_TRUE(after.answering);
  EXPECT_EQ(after.divisor, 6);
  EXPECT_EQ(after.lcr, 0x1B);
  EXPECT_EQ(after.mcr, 0x0B);
  EXPECT_EQ(after.ier, 0x05);
}

TEST(FaultMatrix, StuckIirStillEndsEveryDrain) {
  sim::Machine machine(describe(R"(
[[uart]]
base = 0x3F8
registers = { mcr = 0x03 }
plug = {}
[uart.faults]
stuck_iir = true
)"));
  RunResult run = runOn(machine, kOnePort);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(contains(run.report, "COM1 03F8 ")) << run.report;
  EXPECT_TRUE(contains(run.report, "Game port")) << run.report;
  EXPECT_EQ(machine.uart(0).mcr, 0x03);
}

TEST(FaultMatrix, LineRequestingThroughoutGivesNoIrq) {
  // Another device holds IRQ 4 high all along; the UART's card only ever
  // drives it high too, so the line never changes.
  sim::Machine machine(describe(R"(
[pic]
requesting_lines = [4]
[[uart]]
base = 0x3F8
irq = 4
card = "shareable"
)"));
  RunResult run = runOn(machine, kOnePort);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(contains(run.report, "COM1 03F8  00 ")) << run.report;
  EXPECT_TRUE(contains(run.report, "COM1 не работает IRQ!")) << run.report;
}

TEST(FaultMatrix, BusFloatingAtZeroHidesNoUartAndFindsNone) {
  // A bus that reads 0x00 fails the presence test everywhere; the parallel
  // and game port checks only tell 0xFF from the rest, so they answer.
  sim::Machine machine(describe(R"(
[bus]
floating = 0x00
)"));
  RunResult run = runOn(machine, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(contains(run.report, "COM1 ")) << run.report;
  EXPECT_TRUE(contains(run.report, "LPT1 обнаружен\r\n")) << run.report;
  EXPECT_TRUE(contains(run.report, "Game port обнаружен\r\n")) << run.report;
}

TEST(FaultMatrix, DeadTimerDoesNotHang) {
  sim::Machine machine(describe(R"(
[timer]
counts = false
[[uart]]
base = 0x3F8
registers = { mcr = 0x03 }
plug = {}
[[uart]]
base = 0x2F8
irq = 3
)"));
  RunResult run = runOn(machine, "3F8\r\n2F8\r\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(
      contains(run.report, "COM2   нет     нет     нет    нет    нет   Заглушка отсутствует"))
      << run.report;
  EXPECT_TRUE(contains(run.report, "Game port")) << run.report;
  EXPECT_EQ(machine.uart(0).mcr, 0x03);
  // Each wait ends on its backstop, a few seconds at 1 us a port access.
  EXPECT_LT(machine.now(), 60 * sim::kSecond);
}

TEST(FaultMatrix, SixteenPortsOnOneLine) {
  sim::LoadResult preset = sim::loadMachine("sixteen");
  ASSERT_TRUE(preset) << preset.error->describe();
  sim::Machine machine(*preset.machine);
  std::string portList;
  for (const auto& port : preset.machine->serialPorts) {
    char line[8];
    std::snprintf(line, sizeof line, "%X\r\n", port.base);
    portList += line;
  }
  RunResult run = runOn(machine, portList);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(contains(run.report, "Maximum number of ports 16\r\n")) << run.report;
  EXPECT_TRUE(contains(run.report, "COM16 ")) << run.report;
  // 16 x 15 ordered pairs, each one line.
  size_t pairs = 0;
  for (size_t at = run.report.find("-> shareable"); at != std::string::npos;
       at = run.report.find("-> shareable", at + 1)) {
    ++pairs;
  }
  EXPECT_EQ(pairs, 240u);
}

}  // namespace
}  // namespace zeltra
