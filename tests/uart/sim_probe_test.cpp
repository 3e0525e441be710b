// The UART probes on the simulated PC: what the chips and cards described
// imply for the IRQ lines, FIFOs and shared lines, and that every UART is
// left as it was found.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "access_log.h"
#include "app/run_diagnostic.h"
#include "fake_host.h"
#include "hw/board_ports.h"
#include "hw/interrupt_controllers.h"
#include "hw/uart_registers.h"
#include "report/cp866.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "uart/irq_detection.h"
#include "uart/shared_irq.h"
#include "uart/uart_presence.h"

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
  void disableInterrupts() override {
    inner_.disableInterrupts();
    log.push_back(cli());
  }
  void enableInterrupts() override {
    inner_.enableInterrupts();
    log.push_back(sti());
  }

  AccessLog log;

 private:
  PortIo& inner_;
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

// Phases B to E: probe, IRQ and FIFO detection, shared-IRQ test.
PortTable probe(PortIo& io, const MachineDescription& description) {
  PortTable table = tableFor(description);
  clearResults(table);
  probePorts(io, table);
  detectIrqsAndFifos(io, table);
  testSharedIrqs(io, table);
  return table;
}

// The whole diagnostic on the machine, with the port list naming its ports.
std::string runWholeDiagnostic(Machine& machine) {
  FakeConsole console;
  FakePortListFile file;
  FakeRunControl control;
  std::string list;
  for (const SerialPortConfig& port : machine.description().serialPorts) {
    char line[8];
    std::snprintf(line, sizeof line, "%04X\r\n", port.base);
    list += line;
  }
  file.content = list;
  Platform platform{machine.io(), console, file, control};
  EXPECT_EQ(runDiagnostic(platform), 0);
  return console.output;
}

void expectAsFound(const Machine& machine) {
  const auto& ports = machine.description().serialPorts;
  for (size_t k = 0; k < ports.size(); ++k) {
    const UartState state = machine.uart(k);
    const auto& found = ports[k].registers;
    SCOPED_TRACE("UART at " + std::to_string(ports[k].base));
    EXPECT_EQ(state.divisor, found.divisor);
    EXPECT_EQ(state.lcr, found.lcr);
    EXPECT_EQ(state.mcr, found.mcr);
    EXPECT_EQ(state.ier, found.ier);
  }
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
  finishInterruptControllers(io);
  expectAsFound(machine);
}

TEST(ProbeOnSimulatedPc, AWholeRunLeavesEveryUartAsFoundAndTheMasksAsTheEndSequenceSetsThem) {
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
  Machine machine(description);

  runWholeDiagnostic(machine);

  expectAsFound(machine);
  EXPECT_TRUE(machine.uart(0).fifoEnabled);
  EXPECT_EQ(machine.masterMask(), 0xB8);
  EXPECT_EQ(machine.slaveMask(), 0x5A);
  EXPECT_TRUE(machine.interruptsEnabled());
}

TEST(RestoreOnSimulatedPc, AUartThatAnswersOnlyAfterTheProbeIsLeftAlone) {
  SerialPortConfig late = uart(0x2F8, UartModel::Ns16550A, 3);
  late.registers.mcr = 0x0B;
  late.registers.ier = 0x01;
  late.registers.divisor = 6;
  late.faults.appearAt = 50 * sim::kMillisecond;
  MachineDescription description = machineWith({uart(0x3F8, UartModel::Ns16550A, 4), late});
  Machine machine(description);
  PortIo& io = machine.io();

  PortTable table = tableFor(description);
  clearResults(table);
  probePorts(io, table);
  ASSERT_EQ(table.ports[2].present, 0);
  // Let virtual time pass the moment it starts answering.
  for (int k = 0; k < 200 && machine.now() <= *late.faults.appearAt; ++k)
    ioDelay(io, 1000);
  ASSERT_TRUE(detectUart(io, 0x2F8));

  restorePorts(io, table);

  const UartState state = machine.uart(1);
  EXPECT_EQ(state.divisor, 6);
  EXPECT_EQ(state.mcr, 0x0B);
  EXPECT_EQ(state.ier, 0x01);
}

TEST(RestoreOnSimulatedPc, AUartThatStopsAnsweringIsNotWrittenBack) {
  SerialPortConfig gone = uart(0x3F8, UartModel::Ns16550A, 4);
  gone.registers.mcr = 0x0B;
  gone.faults.vanishAt = 50 * sim::kMillisecond;
  MachineDescription description = machineWith({gone});
  Machine machine(description);
  PortIo& io = machine.io();

  PortTable table = tableFor(description);
  clearResults(table);
  probePorts(io, table);
  ASSERT_EQ(table.ports[1].present, 1);
  for (int k = 0; k < 200 && machine.now() <= *gone.faults.vanishAt; ++k)
    ioDelay(io, 1000);

  restorePorts(io, table);

  EXPECT_EQ(machine.uart(0).mcr, 0x03);  // still quiet, as phase C left it
}

TEST(ProbeOnSimulatedPc, StuckIirEndsEveryDrainAndThePortIsStillRestored) {
  SerialPortConfig stuck = uart(0x3F8, UartModel::Ns16450, 4);
  stuck.faults.stuckIir = true;
  stuck.registers.mcr = 0x0B;
  MachineDescription description = machineWith({stuck});
  Machine machine(description);

  PortTable table = probe(machine.io(), description);
  restorePorts(machine.io(), table);

  EXPECT_EQ(table.ports[1].present, 1);
  expectAsFound(machine);
}

MachineDescription preset(const char* name) {
  sim::LoadResult loaded = sim::loadMachine(name);
  EXPECT_TRUE(loaded) << (loaded.error ? loaded.error->describe() : std::string());
  return loaded ? *loaded.machine : MachineDescription{};
}

// The status-table lines of a report: its header and the rows under it.
std::vector<std::string> statusTableOf(const std::string& report) {
  std::vector<std::string> lines;
  size_t at = report.find("Port Base IRQ");
  while (at != std::string::npos && at < report.size()) {
    size_t end = report.find("\r\n", at);
    if (end == std::string::npos)
      break;
    std::string line = report.substr(at, end - at);
    if (!lines.empty() && line.rfind("COM", 0) != 0)
      break;
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

TEST(PresetsOnSimulatedPc, TypicalFindsBothPortsAndLeavesThemAsFound) {
  MachineDescription description = preset("typical");
  Machine machine(description);

  std::string report = runWholeDiagnostic(machine);

  EXPECT_EQ(statusTableOf(report),
            (std::vector<std::string>{
                "Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc",
                CP866("COM1 03F8  04 есть   9600 off  off  on  on  on  on  on  on  off 0"),
                CP866("COM2 02F8  03 нет    1200 off  off  off off off off off off off 0"),
            }));
  expectAsFound(machine);
  EXPECT_TRUE(machine.uart(0).fifoEnabled);
  EXPECT_FALSE(machine.uart(1).fifoEnabled);
  EXPECT_EQ(machine.masterMask(), 0xB8);
  EXPECT_EQ(machine.slaveMask(), description.slaveMask);
}

// The shared-irq preset. COM3's shareable card can only be seen on a line
// with a pull-down; the preset has none on line 4 yet, so it is added here
// (a no-op once the preset carries it).
MachineDescription sharedIrqPreset() {
  MachineDescription description = preset("shared-irq");
  description.idleLowLines |= kPullDownOnLine4;
  return description;
}

TEST(PresetsOnSimulatedPc, SharedIrqShowsTheCommonCardBlockingTheLine) {
  MachineDescription description = sharedIrqPreset();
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

TEST(PresetsOnSimulatedPc, SharedIrqReportsTheBlockAndRestoresOut2) {
  MachineDescription description = sharedIrqPreset();
  Machine machine(description);

  std::string report = runWholeDiagnostic(machine);

  EXPECT_EQ(statusTableOf(report),
            (std::vector<std::string>{
                "Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc",
                CP866("COM1 03F8  04 есть   9600 on  !блокирует IRQ на COM3  off  on  on  off off "
                      "off off off 0"),
                CP866("COM2 02F8  03 нет    9600 off  off  off off off off off off off 0"),
                CP866("COM3 03E8  04 есть   9600 off  off  off off off off off off off 0"),
            }));
  expectAsFound(machine);
  EXPECT_EQ(machine.masterMask(), 0xB8);
  EXPECT_EQ(machine.slaveMask(), description.slaveMask);
}

TEST(PresetsOnSimulatedPc, SixteenPortsOnOneShareableLineFillEveryPair) {
  MachineDescription description = preset("sixteen");
  ASSERT_EQ(description.serialPorts.size(), 16u);
  Machine machine(description);

  PortTable table = probe(machine.io(), description);
  restorePorts(machine.io(), table);

  for (PortIndex i = 1; i <= 16; ++i) {
    EXPECT_EQ(table.ports[i].irq, 10) << "COM" << int(i);
    for (PortIndex j = 1; j <= 16; ++j) {
      EXPECT_EQ(table.irqShare[i][j], i == j ? NotTested : Shareable) << i << "," << j;
    }
  }
  expectAsFound(machine);
}

}  // namespace
}  // namespace zeltra::test
