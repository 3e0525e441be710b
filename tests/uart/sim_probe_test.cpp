// The UART probes on the simulated PC: what the chips and cards described
// imply for the IRQ lines, FIFOs and shared lines, and that every UART is
// left as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "access_log.h"
#include "hw/board_ports.h"
#include "hw/interrupt_controllers.h"
#include "hw/uart_registers.h"
#include "sim/machine/machine.h"
#include "uart/irq_detection.h"
#include "uart/shared_irq.h"
#include "uart/uart_presence.h"
#include "whole_run.h"

namespace zeltra::test {
namespace {

using sim::CardDesign;
using sim::Machine;
using sim::MachineDescription;
using sim::SerialPortConfig;
using sim::UartModel;
using sim::UartState;

// Passes every access on to the machine and keeps a log of it.
class RecordingIo : public PortIo {
 public:
  explicit RecordingIo(PortIo& inner) : inner_(inner) {}

  uint8_t inByte(uint16_t port) override {
    uint8_t value = inner_.inByte(port);
    log.push_back(in(port, value));
    return value;
  }
  void outByte(uint16_t port, uint8_t value) override {
    inner_.outByte(port, value);
    log.push_back(out(port, value));
  }
  void beginUninterrupted() override {
    innerSection_.emplace(inner_);
    log.push_back(cli());
  }
  void endUninterrupted() override {
    innerSection_.reset();
    log.push_back(sti());
  }

  AccessLog log;

 private:
  PortIo& inner_;
  std::optional<UninterruptedSection> innerSection_;
};

SerialPortConfig uart(uint16_t base, UartModel model, uint8_t irq,
                      CardDesign card = CardDesign::Common) {
  SerialPortConfig config;
  config.base = base;
  config.model = model;
  config.irq = irq;
  config.card = card;
  return config;
}

MachineDescription machineWith(std::vector<SerialPortConfig> ports) {
  MachineDescription description;
  description.name = "test";
  description.serialPorts = std::move(ports);
  return description;
}

PortTable tableFor(const MachineDescription& description) {
  PortTable table = {};
  for (const SerialPortConfig& port : description.serialPorts)
    table.ports[++table.count].base = port.base;
  return table;
}

// The run up to the loopback tests: results cleared, presence test and
// snapshot, IRQ and FIFO detection, shared-IRQ test.
PortTable probe(PortIo& io, const MachineDescription& description) {
  PortTable table = tableFor(description);
  clearResults(table);
  probePorts(io, table);
  detectIrqsAndFifos(io, table);
  testSharedIrqs(io, table);
  return table;
}

TEST(ProbeOnSimulatedPc, FindsEachUartsLineAndFifo) {
  MachineDescription description = machineWith({
      uart(0x3F8, UartModel::Ns16550A, 4),
      uart(0x2F8, UartModel::Ns16450, 3),
      uart(0x3E8, UartModel::Ns16550, 5),
      uart(0x2E8, UartModel::Ns8250, 10),
  });
  Machine machine(description);
  RecordingIo io(machine.io());

  PortTable table = probe(io, description);

  const uint8_t lines[] = {0, 4, 3, 5, 10};
  const uint8_t fifos[] = {0, 1, 0, 0, 0};
  for (PortIndex n = 1; n <= 4; ++n) {
    EXPECT_EQ(table.ports[n].present, 1) << "COM" << int(n);
    EXPECT_EQ(table.ports[n].irq, lines[n]) << "COM" << int(n);
    EXPECT_EQ(table.ports[n].hasFifo, fifos[n]) << "COM" << int(n);
  }
  // The 16550A keeps its FIFOs on; the others had 0x00 written to FCR.
  EXPECT_TRUE(machine.uart(0).fifoEnabled);
  EXPECT_EQ(machine.uart(0).fcr, FCR_ENABLE);
  for (size_t k = 1; k < 4; ++k) {
    uint16_t fcr = reg(description.serialPorts[k].base, FCR);
    bool switchedOff = false;
    for (size_t a = 1; a < io.log.size(); ++a) {
      if (io.log[a - 1] == out(fcr, FCR_ENABLE) && io.log[a].port == kIoDelayPort) {
        // FCR enable, delay, IIR read, FCR off.
        switchedOff = a + 2 < io.log.size() && io.log[a + 2] == out(fcr, 0x00);
      }
    }
    EXPECT_TRUE(switchedOff) << "UART " << k;
    EXPECT_FALSE(machine.uart(k).fifoEnabled) << "UART " << k;
  }
  // Nothing is shared, so nothing was tested.
  for (int i = 0; i <= kMaxPorts; ++i)
    for (int j = 0; j <= kMaxPorts; ++j)
      EXPECT_EQ(table.irqShare[i][j], NotTested);
}

TEST(ProbeOnSimulatedPc, AnAbsentAddressStaysAbsent) {
  MachineDescription description = machineWith({uart(0x3F8, UartModel::Ns16550A, 4)});
  Machine machine(description);
  PortTable table = {};
  table.count = 2;
  table.ports[1].base = 0x3F8;
  table.ports[2].base = 0x2F8;  // nothing there: the bus floats

  clearResults(table);
  probePorts(machine.io(), table);
  detectIrqsAndFifos(machine.io(), table);

  EXPECT_EQ(table.ports[1].present, 1);
  EXPECT_EQ(table.ports[2].present, 0);
  EXPECT_EQ(table.ports[2].irq, 0);
  EXPECT_EQ(table.ports[2].hasFifo, 0);
}

// A line that shareable cards use needs a pull-down to fall again once the
// interrupting card lets go (an ISA line nobody drives floats high).
constexpr uint16_t kPullDownOnLine4 = 1u << 4;

struct ShareCase {
  const char* what;
  CardDesign first;
  CardDesign second;
  ShareResult firstBlocksSecond;  // [1][2]
  ShareResult secondBlocksFirst;  // [2][1]
};

class SharedLine : public ::testing::TestWithParam<ShareCase> {};

TEST_P(SharedLine, OnlyTheCommonCardDesignBlocksTheOtherPort) {
  const ShareCase& c = GetParam();
  MachineDescription description = machineWith({
      uart(0x3F8, UartModel::Ns16550A, 4, c.first),
      uart(0x3E8, UartModel::Ns16550A, 4, c.second),
  });
  description.idleLowLines = kPullDownOnLine4;
  Machine machine(description);

  PortTable table = probe(machine.io(), description);

  EXPECT_EQ(table.ports[1].irq, 4) << c.what;
  EXPECT_EQ(table.ports[2].irq, 4) << c.what;
  EXPECT_EQ(table.irqShare[1][2], c.firstBlocksSecond) << c.what;
  EXPECT_EQ(table.irqShare[2][1], c.secondBlocksFirst) << c.what;
  EXPECT_EQ(table.irqShare[1][1], NotTested);
  // Every UART is back in its quiet state after the phase.
  EXPECT_EQ(machine.uart(0).mcr, 0x00);
  EXPECT_EQ(machine.uart(1).mcr, 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, SharedLine,
    ::testing::Values(ShareCase{"two common cards", CardDesign::Common, CardDesign::Common,
                                NonShareable, NonShareable},
                      ShareCase{"two shareable cards", CardDesign::Shareable, CardDesign::Shareable,
                                Shareable, Shareable},
                      ShareCase{"shareable holder, common probed", CardDesign::Shareable,
                                CardDesign::Common, Shareable, NonShareable}));

TEST(ProbeOnSimulatedPc, ThreePortsOnOneLineFillSixCells) {
  MachineDescription description = machineWith({
      uart(0x3F8, UartModel::Ns16550A, 4, CardDesign::Shareable),
      uart(0x3E8, UartModel::Ns16550A, 4, CardDesign::Shareable),
      uart(0x2E8, UartModel::Ns16450, 4, CardDesign::Shareable),
      uart(0x2F8, UartModel::Ns16450, 3),
  });
  description.idleLowLines = kPullDownOnLine4;
  Machine machine(description);

  PortTable table = probe(machine.io(), description);

  for (PortIndex i = 1; i <= 4; ++i) {
    for (PortIndex j = 1; j <= 4; ++j) {
      bool tested = i != j && i != 4 && j != 4;
      EXPECT_EQ(table.irqShare[i][j], tested ? Shareable : NotTested) << i << "," << j;
    }
  }
}

TEST(ProbeOnSimulatedPc, SlaveLineIsFoundAndBothMasksComeBack) {
  MachineDescription description = machineWith({uart(0x2A0, UartModel::Ns16550A, 11)});
  description.masterMask = 0x00;
  description.slaveMask = 0x00;
  Machine machine(description);

  PortTable table = probe(machine.io(), description);

  EXPECT_EQ(table.ports[1].irq, 11);
  EXPECT_EQ(machine.masterMask(), 0x00);
  EXPECT_EQ(machine.slaveMask(), 0x00);
}

TEST(ProbeOnSimulatedPc, AShareableCardOnAFloatingLineIsNotFound) {
  // The shareable driver only ever pulls the line up; with no pull-down the
  // line floats high before and after the interrupt, so it never follows.
  MachineDescription description =
      machineWith({uart(0x3F8, UartModel::Ns16550A, 4, CardDesign::Shareable)});
  Machine machine(description);

  PortTable table = probe(machine.io(), description);

  EXPECT_EQ(table.ports[1].present, 1);
  EXPECT_EQ(table.ports[1].irq, 0);

  description.idleLowLines = 1u << 4;  // the same card with a pull-down on its line
  Machine pulledDown(description);
  EXPECT_EQ(probe(pulledDown.io(), description).ports[1].irq, 4);
}

TEST(ProbeOnSimulatedPc, ThreeHundredBaudAndLoopModeSurviveEveryStep) {
  SerialPortConfig port = uart(0x3F8, UartModel::Ns16550A, 4);
  port.registers.divisor = 0x0180;
  port.registers.mcr = 0x1B;  // DTR, RTS, OUT2, LOOP
  port.registers.ier = 0x01;
  port.registers.lcr = 0x1B;  // 8 data bits, even parity
  MachineDescription description = machineWith({port});
  Machine machine(description);
  PortIo& io = machine.io();

  EXPECT_TRUE(detectUart(io, 0x3F8));
  EXPECT_EQ(machine.uart(0).divisor, 0x0180);
  EXPECT_EQ(machine.uart(0).mcr, 0x1B);
  EXPECT_EQ(machine.uart(0).lcr, 0x1B);

  PortTable table = tableFor(description);
  clearResults(table);
  probePorts(io, table);
  EXPECT_EQ(table.ports[1].savedDivisor, 0x0180);
  EXPECT_EQ(table.ports[1].savedMcr, 0x1B);
  EXPECT_EQ(table.ports[1].savedIer, 0x01);
  EXPECT_EQ(machine.uart(0).mcr, 0x03);  // quiet: OUT2 and LOOP off
  EXPECT_EQ(machine.uart(0).ier, 0x00);
  EXPECT_EQ(machine.uart(0).divisor, 0x0180);

  detectIrqsAndFifos(io, table);
  restorePorts(io, table);
  finishInterruptControllers(io, FinalControllerState::BiosMasks);
  EXPECT_EQ(registersChanged(description, stateOf(machine)), "");
}

TEST(PresetsOnSimulatedPc, SharedIrqShowsTheCommonCardBlockingTheLine) {
  MachineDescription description = machineNamed("shared-irq");
  Machine machine(description);

  PortTable table = probe(machine.io(), description);

  EXPECT_EQ(table.ports[1].irq, 4);
  EXPECT_EQ(table.ports[2].irq, 3);
  EXPECT_EQ(table.ports[3].irq, 4);
  EXPECT_EQ(table.ports[1].hasFifo, 1);
  EXPECT_EQ(table.ports[2].hasFifo, 0);
  EXPECT_EQ(table.ports[3].hasFifo, 1);
  // COM1's common card holds the line low with OUT2 on; COM3's does not.
  EXPECT_EQ(table.irqShare[1][3], NonShareable);
  EXPECT_EQ(table.irqShare[3][1], Shareable);
  EXPECT_EQ(table.irqShare[1][2], NotTested);
  EXPECT_EQ(table.irqShare[2][1], NotTested);
}

// The lines of a report from the one after `heading` up to the next heading.
std::vector<std::string> section(const std::vector<std::string>& lines,
                                 const std::string& heading) {
  std::vector<std::string> part;
  auto line = std::find(lines.begin(), lines.end(), heading);
  if (line != lines.end())
    ++line;
  for (; line != lines.end() && line->rfind("--", 0) != 0; ++line)
    part.push_back(*line);
  return part;
}

const char kProbesHeading[] = "-- Detected ports, irqs and FIFO ability --";
const char kSharedIrqHeading[] = "-- Check shared IRQ --";
const char kStatusHeader[] = "Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc";

struct WholeRunCase {
  const char* name;
  MachineDescription (*machine)();
  std::optional<std::vector<std::string>> probesSection;  // the status table and what precedes it
  std::optional<std::vector<std::string>> sharedIrqSection;
  std::vector<bool> fifoLeftOn;  // per UART
};

void PrintTo(const WholeRunCase& c, std::ostream* os) {
  *os << c.name;
}

class WholeRunOnSimulatedPc : public ::testing::TestWithParam<WholeRunCase> {};

// The whole diagnostic with every UART listed: what the probes found, and
// every UART as found, with the masks as the end sequence sets them.
TEST_P(WholeRunOnSimulatedPc, ReportsTheProbesAndLeavesEveryUartAsFound) {
  const WholeRunCase& c = GetParam();
  const MachineDescription description = c.machine();

  const WholeRun run = runWhole(description, {.portList = portListFor(description)});

  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> lines = run.lines();
  if (c.probesSection) {
    EXPECT_EQ(section(lines, kProbesHeading), *c.probesSection);
  }
  if (c.sharedIrqSection) {
    EXPECT_EQ(section(lines, kSharedIrqHeading), *c.sharedIrqSection);
  }
  EXPECT_EQ(registersChanged(description, run.after), "");
  ASSERT_EQ(run.after.uarts.size(), c.fifoLeftOn.size());
  for (size_t k = 0; k < c.fifoLeftOn.size(); ++k)
    EXPECT_EQ(run.after.uarts[k].fifoEnabled, c.fifoLeftOn[k]) << "UART " << k;
  EXPECT_EQ(run.after.masterMask, 0xB8);
  EXPECT_EQ(run.after.slaveMask, description.slaveMask);
  EXPECT_TRUE(run.after.interruptsEnabled);
}

// Under a kernel that owns the controllers: whatever masks the run found,
// from a kernel using the I/O APIC (both fully masked) to one serving its
// lines through the 8259A, it leaves them so.
TEST(WholeRunUnderAKernel, LeavesBothMasksAsFound) {
  SerialPortConfig com1 = uart(0x3F8, UartModel::Ns16550A, 4);
  com1.registers.mcr = 0x0B;
  SerialPortConfig com2 = uart(0x2F8, UartModel::Ns16450, 11);
  struct Masks {
    uint8_t master;
    uint8_t slave;
  };
  for (Masks masks : {Masks{0xFF, 0xFF}, Masks{0x00, 0x00}, Masks{0xE4, 0x5A}, Masks{0xB8, 0x9D}}) {
    MachineDescription description = machineWith({com1, com2});
    description.masterMask = masks.master;
    description.slaveMask = masks.slave;

    const WholeRun run = runWhole(description, {.portList = portListFor(description),
                                                .finalControllers = FinalControllerState::AsFound});

    SCOPED_TRACE("masks " + std::to_string(masks.master) + "/" + std::to_string(masks.slave));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(registersChanged(description, run.after), "");
    EXPECT_EQ(run.after.masterMask, masks.master);
    EXPECT_EQ(run.after.slaveMask, masks.slave);
  }
}

// Three UARTs as drivers left them, on a PC whose masks were opened.
MachineDescription threeDriversLeftSet() {
  SerialPortConfig com1 = uart(0x3F8, UartModel::Ns16550A, 4);
  com1.registers.divisor = 1;
  com1.registers.mcr = 0x0B;
  com1.registers.ier = 0x05;  // receive and line-status interrupts: none pending
  SerialPortConfig com2 = uart(0x2F8, UartModel::Ns16450, 3);
  com2.registers.divisor = 0x0180;
  com2.registers.mcr = 0x1B;
  com2.registers.lcr = 0x07;
  SerialPortConfig com3 = uart(0x3E8, UartModel::Ns8250, 4);
  com3.registers.mcr = 0x03;
  MachineDescription description = machineWith({com1, com2, com3});
  description.masterMask = 0x00;
  description.slaveMask = 0x5A;
  return description;
}

MachineDescription typical() {
  return machineNamed("typical");
}

MachineDescription sharedIrq() {
  return machineNamed("shared-irq");
}

MachineDescription sixteen() {
  MachineDescription description = machineNamed("sixteen");
  EXPECT_EQ(description.serialPorts.size(), 16u);
  return description;
}

// Sixteen 16550As at 0x100, 0x108, ... on IRQ 10, as found at 9600 baud.
std::vector<std::string> sixteenProbes() {
  std::vector<std::string> lines = {"Maximum number of ports 16", kStatusHeader};
  for (int n = 1; n <= 16; ++n) {
    char row[96];
    std::snprintf(row, sizeof row,
                  "COM%d %04X  0A есть   9600 off  off  off off off off off off off 0", n,
                  0x100 + 8 * (n - 1));
    lines.push_back(row);
  }
  return lines;
}

// Every ordered pair on the one line, each found shareable.
std::vector<std::string> sixteenPairs() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 16; ++i) {
    for (int j = 1; j <= 16; ++j) {
      if (i != j)
        lines.push_back("активация OUT2 на COM" + std::to_string(i) +
                        " не мешает работать IRQ10 на COM" + std::to_string(j) + " -> shareable");
    }
  }
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, WholeRunOnSimulatedPc,
    ::testing::Values(
        WholeRunCase{"ThreeUartsAsDriversLeftThem",
                     threeDriversLeftSet,
                     std::nullopt,
                     std::nullopt,
                     {true, false, false}},
        WholeRunCase{"Typical",
                     typical,
                     std::vector<std::string>{
                         kStatusHeader,
                         "COM1 03F8  04 есть   9600 off  off  on  on  on  on  on  on  off 0",
                         "COM2 02F8  03 нет    1200 off  off  off off off off off off off 0",
                     },
                     std::nullopt,
                     {true, false}},
        WholeRunCase{"SharedIrq",
                     sharedIrq,
                     std::vector<std::string>{
                         kStatusHeader,
                         "COM1 03F8  04 есть   9600 on  !блокирует IRQ на COM3  off  on  on  off "
                         "off off off off 0",
                         "COM2 02F8  03 нет    9600 off  off  off off off off off off off 0",
                         "COM3 03E8  04 есть   9600 off  off  off off off off off off off 0",
                     },
                     std::nullopt,
                     {true, false, true}},
        WholeRunCase{"SixteenPortsOnOneShareableLine", sixteen, sixteenProbes(), sixteenPairs(),
                     std::vector<bool>(16, true)}),
    [](const ::testing::TestParamInfo<WholeRunCase>& instance) { return instance.param.name; });

// Bases FFF9 to FFFF keep their places in the list and read as no UART
// there, without a single access: their registers would wrap round to the
// DMA controller at ports 0 to 6.
TEST(ProbeOnSimulatedPc, BasesAtTheTopOfThePortSpaceAreNeverTouched) {
  std::string list;
  for (const char* base : {"FFF9", "FFFA", "FFFB", "FFFC", "FFFD", "FFFE", "FFFF", "3F8"})
    list += std::string(base) + "\r\n";

  const WholeRun run = runWhole(machineNamed("typical"), {.portList = list, .trace = true});

  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> lines = run.lines();
  EXPECT_EQ(section(lines, "-- Detected ports, irqs and FIFO ability --"),
            (std::vector<std::string>{
                "Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc",
                "COM8 03F8  04 есть   9600 off  off  on  on  on  on  on  on  off 0"}));
  std::string touched;
  std::istringstream trace(run.textTrace);
  for (std::string line; std::getline(trace, line);) {
    size_t at = line.find(" in  ");
    if (at == std::string::npos)
      at = line.find(" out ");
    if (at == std::string::npos)
      continue;
    unsigned long port = std::stoul(line.substr(at + 5, 4), nullptr, 16);
    if (port < 8 || port > 0xFFF8)
      touched += line + "\n";
  }
  EXPECT_EQ(touched, "");
}

// The lines of a text trace where two traces part, or "" when they are equal.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    bool moreLeft = static_cast<bool>(std::getline(left, l));
    bool moreRight = static_cast<bool>(std::getline(right, r));
    if (!moreLeft && !moreRight)
      return "";
    if (!moreLeft || !moreRight || l != r)
      return "line " + std::to_string(line) + ": '" + (moreLeft ? l : "(end)") + "' against '" +
             (moreRight ? r : "(end)") + "'";
  }
}

// Bases in the system board's ports (the master 8259A at 20, the timer at 40,
// 91 whose MCR offset is the A20 gate at 92, the slave 8259A at A0) and in
// the PCI configuration ports (CF1 reaches CF8, CF8 itself) keep their places
// in the list and read as no UART, so the real UART is COM7. Nothing at them
// is touched: every access of the run, in order and in virtual time, is that
// of a run listing the real UART alone, whatever the platform leaves in the
// interrupt controllers at its end.
class ReservedBasesOnSimulatedPc : public ::testing::TestWithParam<FinalControllerState> {};

TEST_P(ReservedBasesOnSimulatedPc, AreNeverTouched) {
  const MachineDescription machine = machineNamed("typical");
  RunOptions options = {.trace = true, .finalControllers = GetParam()};
  options.portList = "20\r\n40\r\n91\r\nA0\r\nCF1\r\nCF8\r\n3F8\r\n";
  const WholeRun guarded = runWhole(machine, options);
  options.portList = "3F8\r\n";
  const WholeRun alone = runWhole(machine, options);

  EXPECT_EQ(guarded.exitCode, 0);
  EXPECT_EQ(section(guarded.lines(), kProbesHeading),
            (std::vector<std::string>{
                "Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc",
                "COM7 03F8  04 есть   9600 off  off  on  on  on  on  on  on  off 0"}));
  ASSERT_FALSE(alone.textTrace.empty());
  EXPECT_EQ(firstDifference(guarded.textTrace, alone.textTrace), "");
  EXPECT_EQ(guarded.portAccesses, alone.portAccesses);
  EXPECT_EQ(guarded.after, alone.after);
}

INSTANTIATE_TEST_SUITE_P(EveryEndOfRun, ReservedBasesOnSimulatedPc,
                         ::testing::Values(FinalControllerState::BiosMasks,
                                           FinalControllerState::AsFound),
                         [](const ::testing::TestParamInfo<FinalControllerState>& instance) {
                           return instance.param == FinalControllerState::BiosMasks
                                      ? std::string("BiosMasks")
                                      : std::string("AsFound");
                         });

}  // namespace
}  // namespace zeltra::test
