// The loopback tests on the simulated PC with loopback plugs: what they find
// for good, missing and faulty plugs, how close the measured delays come to
// the wires' propagation times.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/port_table.h"
#include "code_page_text.h"
#include "fake_host.h"
#include "hw/pit_registers.h"
#include "hw/uart_registers.h"
#include "loopback/data_loopback.h"
#include "loopback/signal_loopback.h"
#include "report/loopback_report.h"
#include "report/report_writer.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_description.h"
#include "whole_run.h"

namespace zeltra {
namespace {

using sim::kMicrosecond;

constexpr uint16_t kBase = 0x3F8;

// The timer sees only part of a wire's propagation time: by the fixed order
// the edge is made first and the timer started after it, and the gate opens
// seven accesses after the MCR write. A reading is latched one access after
// its MSR read, and the first MSR read comes one access after the gate
// opens, so the earliest reading is two accesses.
constexpr double kStartAccesses = 7;
constexpr double kFirstReadingAccesses = 2;
// One polling turn: MSR, latch command, two count bytes.
constexpr double kTurnAccesses = 4;
constexpr double kTickMicroseconds = 1e6 / 1193180.0;

sim::LoopbackPlug goodPlug() {
  sim::LoopbackPlug plug;
  plug.txdRxd.delay = 1 * kMicrosecond;
  plug.rtsCts.delay = 12 * kMicrosecond;
  plug.dtrDsr.delay = 20 * kMicrosecond;
  plug.dtrRi.delay = 45 * kMicrosecond;
  plug.dtrDcd.delay = 30 * kMicrosecond;
  return plug;
}

sim::MachineDescription pcWith(std::optional<sim::LoopbackPlug> plug, uint8_t mcr = 0x0B) {
  sim::MachineDescription d;
  d.name = "loopback bench";
  sim::SerialPortConfig port;
  port.base = kBase;
  port.registers.mcr = mcr;
  port.plug = plug;
  d.serialPorts.push_back(port);
  return d;
}

struct Outcome {
  PortState port;
  std::string row;  // the port's row of the loopback section, CP866 with CR LF
  sim::UartState uart;
};

// Runs the loopback phase on COM1 of the machine as the earlier phases leave
// it (snapshot recorded, IER 0, OUT2 and LOOP off) and prints its row.
Outcome runLoopback(const sim::MachineDescription& description) {
  sim::Machine machine(description);
  PortIo& io = machine.io();
  PortTable table = {};
  table.count = 1;
  PortState& port = table.ports[1];
  port.present = 1;
  port.base = kBase;
  port.savedMcr = io.inByte(kBase + MCR);
  io.outByte(kBase + IER, 0x00);
  io.outByte(kBase + MCR, port.savedMcr & MCR_QUIET_MASK);

  testDataLoopback(io, table, 1);
  testSignalLoopback(io, table, 1);

  test::FakeConsole console;
  test::FakeRunControl control;
  ReportWriter writer(console, control);
  printLoopbackSection(writer, table);
  writer.flush();
  // Skip the two heading lines.
  std::string row = console.output;
  for (int line = 0; line < 2; ++line)
    row.erase(0, row.find('\n') + 1);
  return {port, row, machine.uart(0)};
}

// The measured delay in microseconds against the part of the wire's
// propagation time the timer can see: within one polling turn, give or take
// a tick of the timer's resolution.
void expectDelay(uint16_t ticks, double wireMicroseconds, double busMicroseconds,
                 const char* what) {
  double measured = ticks * kTickMicroseconds;
  double visible = std::max(wireMicroseconds - (kStartAccesses - 1) * busMicroseconds,
                            kFirstReadingAccesses * busMicroseconds);
  EXPECT_GE(measured, visible - kTickMicroseconds) << what << ": " << ticks << " ticks";
  EXPECT_LE(measured, visible + kTurnAccesses * busMicroseconds + kTickMicroseconds)
      << what << ": " << ticks << " ticks";
}

using test::cp866Lines;

TEST(LoopbackSimTest, GoodPlugPassesAt115200WithEverySignalAndTheWiresDelays) {
  sim::MachineDescription d = pcWith(goodPlug());
  Outcome o = runLoopback(d);
  EXPECT_EQ(o.port.loopbackDivisor, 1);
  EXPECT_EQ(o.port.rtsCtsOk, 1);
  EXPECT_EQ(o.port.dtrDsrOk, 1);
  EXPECT_EQ(o.port.dtrRiOk, 1);
  EXPECT_EQ(o.port.dtrDcdOk, 1);
  double bus = static_cast<double>(d.busTime) / kMicrosecond;
  expectDelay(o.port.dtrDelayTicks, 45, bus, "DTR (slowest of DSR, RI, DCD)");
  expectDelay(o.port.rtsDelayTicks, 12, bus, "RTS");
  std::string verdict = cp866Lines("COM1 115200    есть    есть   есть   есть  Порт исправен. ");
  std::string unit = cp866Lines(" мкс\n");
  EXPECT_EQ(o.row.substr(0, verdict.size()), verdict);
  ASSERT_GT(o.row.size(), unit.size());
  EXPECT_EQ(o.row.substr(o.row.size() - unit.size()), unit);
  EXPECT_EQ(o.uart.mcr, 0x0B);  // MCR left as saved
  EXPECT_EQ(o.uart.divisor, 1);
}

TEST(LoopbackSimTest, DelaysFollowTheWiresOverAWideRange) {
  for (uint32_t micros : {3u, 100u, 1000u, 20000u}) {
    sim::LoopbackPlug plug = goodPlug();
    plug.dtrDsr.delay = plug.dtrRi.delay = plug.dtrDcd.delay = micros * kMicrosecond;
    plug.rtsCts.delay = micros * kMicrosecond / 2;
    sim::MachineDescription d = pcWith(plug);
    Outcome o = runLoopback(d);
    double bus = static_cast<double>(d.busTime) / kMicrosecond;
    std::string what = std::to_string(micros) + " us";
    expectDelay(o.port.dtrDelayTicks, micros, bus, what.c_str());
    expectDelay(o.port.rtsDelayTicks, micros / 2.0, bus, what.c_str());
    EXPECT_EQ(o.port.dtrDsrOk + o.port.dtrRiOk + o.port.dtrDcdOk + o.port.rtsCtsOk, 4) << what;
  }
}

TEST(LoopbackSimTest, NoPlugGivesPlugAbsentWithEveryFlagFalse) {
  Outcome o = runLoopback(pcWith(std::nullopt));
  EXPECT_EQ(o.port.loopbackDivisor, 0);
  EXPECT_EQ(o.port.rtsCtsOk + o.port.dtrDsrOk + o.port.dtrRiOk + o.port.dtrDcdOk, 0);
  EXPECT_GT(o.port.dtrDelayTicks, kSignalTimeoutTicks);
  EXPECT_EQ(o.row, cp866Lines("COM1   нет     нет     нет    нет    нет   Заглушка отсутствует\n"));
  EXPECT_EQ(o.uart.divisor, 48);  // the failed pre-test's
}

TEST(LoopbackSimTest, PlugThatLosesBytesAbove57600Gives57600) {
  sim::LoopbackPlug plug = goodPlug();
  plug.maxGoodBaud = 57600;
  Outcome o = runLoopback(pcWith(plug));
  EXPECT_EQ(o.port.loopbackDivisor, 2);
  EXPECT_EQ(o.row.substr(0, 13), "COM1  57600  ");
  EXPECT_EQ(o.uart.divisor, 2);
}

TEST(LoopbackSimTest, DamagedBytesDoNotPassTheDataLoopback) {
  struct Case {
    const char* name;
    sim::LoopbackPlug plug;
  };
  sim::LoopbackPlug spacing = goodPlug();
  spacing.txdRxd.stuckAt = false;  // RXD held spacing: the receiver sees breaks
  sim::LoopbackPlug flipped = goodPlug();
  flipped.corruptMask = 0x01;  // every byte comes back as 0x01
  sim::LoopbackPlug slow = goodPlug();
  slow.maxGoodBaud = 1200;  // spoils the stop bit even at 2400 baud
  for (const Case& c : {Case{"RXD stuck spacing", spacing}, Case{"wrong byte", flipped},
                        Case{"cable too slow for the pre-test", slow}}) {
    Outcome o = runLoopback(pcWith(c.plug));
    EXPECT_EQ(o.port.loopbackDivisor, 0) << c.name;
    EXPECT_EQ(o.port.dtrDsrOk + o.port.dtrRiOk + o.port.dtrDcdOk + o.port.rtsCtsOk, 4) << c.name;
    EXPECT_EQ(o.row, cp866Lines("COM1   нет     есть    есть   есть   есть  Не все исправно. \n"))
        << c.name;
  }
}

// Characters waiting in the receiver when the run starts, which a modem or
// terminal sent or a driver left in the FIFO, change nothing: the whole run
// finds the baud rate and the verdict it finds without them. (A 16550A found
// with its FIFOs off loses them when the FIFO test switches the FIFOs on.)
TEST(LoopbackSimTest, CharactersWaitingInTheReceiverAreNotTakenForTheEcho) {
  struct Case {
    const char* name;
    sim::UartModel model;
    uint8_t fcr;
    std::vector<uint8_t> received;
    uint32_t maxGoodBaud;
  };
  const Case cases[] = {
      {"16450, a terminal's A", sim::UartModel::Ns16450, 0x00, {0x41}, 0},
      {"8250, two characters, an overrun", sim::UartModel::Ns8250, 0x00, {0x41, 0x0D}, 9600},
      {"16450, a stale 00 and a slow cable", sim::UartModel::Ns16450, 0x00, {0x00}, 9600},
      {"16550A with a full FIFO", sim::UartModel::Ns16550A, 0x01, std::vector<uint8_t>(16, 0x55),
       57600},
      {"16750 with a full 64-byte FIFO", sim::UartModel::Ti16750, FCR_ENABLE | FCR_64_BYTE,
       std::vector<uint8_t>(64, 0x55), 0},
  };
  for (const Case& c : cases) {
    sim::LoopbackPlug plug = goodPlug();
    plug.maxGoodBaud = c.maxGoodBaud;
    sim::MachineDescription clean = pcWith(plug);
    clean.serialPorts[0].model = c.model;
    clean.serialPorts[0].registers.fcr = c.fcr;
    sim::MachineDescription stale = clean;
    stale.serialPorts[0].registers.received = c.received;

    // The row up to the verdict: the delays after it depend on when the
    // signal test starts, which the characters read first shift.
    auto verdict = [](const sim::MachineDescription& d) {
      test::WholeRun run = test::runWhole(d, {.portList = "3F8\r\n"});
      std::vector<std::string> lines = run.lines();
      auto row = std::find_if(lines.rbegin(), lines.rend(),
                              [](const std::string& l) { return l.rfind("COM1 ", 0) == 0; });
      return row == lines.rend() ? std::string() : row->substr(0, row->find('.') + 1);
    };
    const std::string expected = verdict(clean);
    ASSERT_NE(expected.find("Порт исправен."), std::string::npos) << c.name << ": " << expected;
    EXPECT_EQ(verdict(stale), expected) << c.name;
  }
}

TEST(LoopbackSimTest, MissingRiWireGivesNotEverythingWorks) {
  sim::LoopbackPlug plug = goodPlug();
  plug.dtrRi.connected = false;
  Outcome o = runLoopback(pcWith(plug));
  EXPECT_EQ(o.port.loopbackDivisor, 1);
  EXPECT_EQ(o.port.dtrRiOk, 0);
  EXPECT_EQ(o.port.dtrDsrOk, 1);
  EXPECT_EQ(o.port.dtrDcdOk, 1);
  EXPECT_EQ(o.port.rtsCtsOk, 1);
  EXPECT_GT(o.port.dtrDelayTicks, kSignalTimeoutTicks);  // both DTR waits ran to the bound
  EXPECT_EQ(o.row, cp866Lines("COM1 115200    есть    есть   есть   нет   Не все исправно. \n"));
}

TEST(LoopbackSimTest, SavedMcrWithDtrClearReportsThePlugsTrueDelay) {
  for (uint8_t mcr : {uint8_t{0x00}, uint8_t{0x02}, uint8_t{0x01}, uint8_t{0x0B}}) {
    sim::MachineDescription d = pcWith(goodPlug(), mcr);
    Outcome o = runLoopback(d);
    double bus = static_cast<double>(d.busTime) / kMicrosecond;
    std::string what = "savedMcr " + std::to_string(mcr);
    EXPECT_EQ(o.port.dtrDsrOk + o.port.dtrRiOk + o.port.dtrDcdOk + o.port.rtsCtsOk, 4) << what;
    expectDelay(o.port.dtrDelayTicks, 45, bus, what.c_str());
    expectDelay(o.port.rtsDelayTicks, 12, bus, what.c_str());
    EXPECT_EQ(o.uart.mcr, mcr) << what;
  }
}

// The whole diagnostic, with the default port list: the loopback tests start
// timer 2
// for a port it tests and leaves it gated on with the speaker off; bits it
// does not use keep their value.
TEST(LoopbackSimTest, TimerLeftRunningWithTheSpeakerOffOnlyWhenAPortWasTested) {
  sim::MachineDescription tested = pcWith(goodPlug());
  tested.systemControl = kSysSpeakerData | kSysParityCheckOff;
  uint8_t port61 = test::runWhole(tested).after.systemControl;
  EXPECT_EQ(port61 & (kSysTimer2Gate | kSysSpeakerData), kSysTimer2Gate);
  EXPECT_EQ(port61 & kSysParityCheckOff, kSysParityCheckOff);

  sim::MachineDescription none;
  none.systemControl = kSysSpeakerData;
  port61 = test::runWhole(none).after.systemControl;
  EXPECT_EQ(port61 & (kSysTimer2Gate | kSysSpeakerData), kSysSpeakerData);
}

}  // namespace
}  // namespace zeltra
