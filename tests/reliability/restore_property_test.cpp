// Over many random PCs (UART models, registers as a driver may have left
// them, interrupt masks, port 0x61, plugs, shared lines), a run leaves every
// UART as it found it. A failing case prints its seed; ZELTRA_RESTORE_SEED
// replays one machine (with ZELTRA_RESTORE_DLAB=1 one of the second test;
// ZELTRA_RESTORE_SHOW=1 prints its report, CP866),
// ZELTRA_RESTORE_MACHINES sets how many are tried.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "hw/uart_registers.h"
#include "whole_run.h"

namespace zeltra::test {
namespace {

using sim::CardDesign;
using sim::MachineDescription;
using sim::SerialPortConfig;
using sim::UartModel;

constexpr uint16_t kCandidateBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x100, 0x108, 0x110, 0x2A0};
constexpr uint8_t kCandidateIrqs[] = {3, 4, 5, 7, 10, 11, 12, 15};

struct RandomMachine {
  MachineDescription description;
  std::string portList;  // TALVIREN.CFG naming every UART and maybe an empty address
};

// `dlabAsFound`: a UART whose random frame format has bit 7 set is found
// with DLAB set, as a driver interrupted while it set the divisor leaves it;
// otherwise DLAB is always clear. Either way the machines are the same in
// everything else.
RandomMachine makeMachine(uint32_t seed, bool dlabAsFound) {
  std::mt19937 random(seed);
  auto pick = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  RandomMachine m;
  MachineDescription& d = m.description;
  d.name = "random-" + std::to_string(seed);
  d.masterMask = static_cast<uint8_t>(random());
  d.slaveMask = static_cast<uint8_t>(random());
  d.systemControl = static_cast<uint8_t>(pick(16));  // the writable bits 0-3
  if (pick(4) == 0)
    d.idleLowLines = static_cast<uint16_t>(1u << kCandidateIrqs[pick(8)]);

  std::vector<uint16_t> bases(std::begin(kCandidateBases), std::end(kCandidateBases));
  std::shuffle(bases.begin(), bases.end(), random);
  uint32_t uarts = 1 + pick(4);
  // Few lines for many ports, so that lines are often shared.
  uint8_t lines[2] = {kCandidateIrqs[pick(8)], kCandidateIrqs[pick(8)]};
  for (uint32_t k = 0; k < uarts; ++k) {
    SerialPortConfig port;
    port.base = bases[k];
    port.model = static_cast<UartModel>(pick(static_cast<uint32_t>(std::size(sim::kUartTraits))));
    port.irq = pick(8) == 0 ? 0 : lines[pick(2)];
    port.card = pick(2) == 0 ? CardDesign::Common : CardDesign::Shareable;
    port.registers.divisor =
        static_cast<uint16_t>(pick(3) == 0 ? 1 + pick(0xFFFF) : 1u << pick(10));
    const uint8_t frame = static_cast<uint8_t>(random());
    port.registers.lcr = static_cast<uint8_t>(dlabAsFound ? frame : frame & ~LCR_DLAB);
    port.registers.ier = static_cast<uint8_t>(pick(16));
    port.registers.mcr = static_cast<uint8_t>(pick(32));
    port.registers.scr = static_cast<uint8_t>(random());
    port.externalInputs = static_cast<uint8_t>(pick(16) << 4);
    if (pick(2) == 0)
      port.plug = sim::LoopbackPlug{};
    d.serialPorts.push_back(port);
  }
  m.portList = portListFor(d);
  if (pick(3) == 0) {
    char line[8];
    std::snprintf(line, sizeof line, "%X\r\n", bases[uarts]);  // listed, nothing there
    m.portList += line;
  }
  return m;
}

void checkRestored(uint32_t seed, bool dlabAsFound) {
  SCOPED_TRACE("replay with ZELTRA_RESTORE_SEED=" + std::to_string(seed) +
               (dlabAsFound ? " ZELTRA_RESTORE_DLAB=1" : ""));
  RandomMachine m = makeMachine(seed, dlabAsFound);

  const WholeRun run = runWhole(m.description, {.portList = m.portList});

  ASSERT_EQ(run.exitCode, 0);
  if (std::getenv("ZELTRA_RESTORE_SHOW"))
    std::fwrite(run.report.data(), 1, run.report.size(), stdout);
  EXPECT_EQ(registersChanged(m.description, run.after), "");
  for (size_t k = 0; k < m.description.serialPorts.size(); ++k) {
    const SerialPortConfig& port = m.description.serialPorts[k];
    // The FIFO test leaves working FIFOs on and every other FIFO off.
    const bool working = port.model == UartModel::Ns16550A || port.model == UartModel::Ti16750;
    EXPECT_EQ(run.after.uarts[k].fifoEnabled, working) << "UART at " << std::hex << port.base;
  }
  EXPECT_EQ(run.after.masterMask, 0xB8);
  EXPECT_EQ(run.after.slaveMask, m.description.slaveMask);
  // Parity and channel-check enables come back as found.
  EXPECT_EQ(run.after.systemControl & 0x0C, m.description.systemControl & 0x0C);
  EXPECT_TRUE(run.after.interruptsEnabled);
  EXPECT_EQ(run.portList, m.portList) << "the port list was rewritten";
}

uint32_t environmentNumber(const char* name, uint32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? static_cast<uint32_t>(std::strtoul(value, nullptr, 0)) : fallback;
}

void checkRandomMachines(bool dlabAsFound) {
  if (const char* seed = std::getenv("ZELTRA_RESTORE_SEED")) {
    if (dlabAsFound == (std::getenv("ZELTRA_RESTORE_DLAB") != nullptr))
      checkRestored(static_cast<uint32_t>(std::strtoul(seed, nullptr, 0)), dlabAsFound);
    return;
  }
  uint32_t machines = environmentNumber("ZELTRA_RESTORE_MACHINES", 300);
  for (uint32_t seed = 1; seed <= machines && !::testing::Test::HasFailure(); ++seed)
    checkRestored(seed, dlabAsFound);
  std::printf("random machines tried: %u\n", machines);
}

TEST(RestoreProperty, EveryRandomMachineIsLeftAsFound) {
  checkRandomMachines(false);
}

// The same machines, but about half of their UARTs found with the divisor
// latch open (LCR bit 7 set): the IER behind it is saved and put back as well.
TEST(RestoreProperty, UartsFoundWithTheDivisorLatchOpenAreLeftAsFound) {
  checkRandomMachines(true);
}

}  // namespace
}  // namespace zeltra::test
