// What the keys of a machine description mean: each table of the format
// (sim/machine/MACHINE-FORMAT.md) read into its part of a MachineDescription,
// with the limits a real PC sets on it.
#include "sim/machine/machine_schema.h"

#include <cmath>
#include <string>
#include <vector>

#include "hw/board_ports.h"
#include "hw/pic_registers.h"
#include "hw/pit_registers.h"
#include "hw/uart_registers.h"

namespace zeltra::sim {

namespace {

using checked_toml::Context;
using checked_toml::forEachTable;
using checked_toml::hexNumber;
using checked_toml::kMaxMicroseconds;
using checked_toml::lineOf;
using checked_toml::Section;

// The IRQ pins of the ISA bus (2 reaches the slave's IR1 on an AT, as IRQ 9).
constexpr uint16_t kIsaIrqPins = 0b1101'1110'1111'1100;
constexpr uint32_t kMaxBaud = kUartBaudClock;
// The I/O cycles an ISA bus can have: from a zero-wait-state cycle on a bus
// clocked at 12 MHz or more, to the PC's 1.05 us cycle (five clocks of
// 210 ns) stretched by the longest a card may hold I/O CH RDY low (ten
// clocks, 2.1 us). A run's wall time follows its virtual time, so these
// bounds also bound how long any accepted description runs.
constexpr double kShortestBusCycleUs = 0.1;
constexpr double kLongestBusCycleUs = 4;

// The model names a description may use, for the message that refuses others.
std::string uartModelNames() {
  std::string names;
  for (const UartTraits& traits : kUartTraits) {
    if (!names.empty())
      names += ", ";
    names += traits.name;
  }
  return names;
}

void readWire(Section& plug, std::string_view key, PlugWire& wire) {
  std::optional<Section> section = plug.table(key);
  if (!section)
    return;
  section->flag("connected", wire.connected);
  std::string stuck;
  section->text("stuck", stuck);
  if (stuck == "high") {
    wire.stuckAt = true;
  } else if (stuck == "low") {
    wire.stuckAt = false;
  } else if (!stuck.empty() && stuck != "no") {
    section->fail(*section->node("stuck"), "stuck",
                  "\"" + stuck + "\" is not one of high, low, no");
  }
  section->microseconds("delay_us", wire.delay);
  section->finish();
}

void readPlug(Section& uart, SerialPortConfig& port) {
  std::optional<Section> section = uart.table("plug");
  if (!section)
    return;
  LoopbackPlug plug;
  readWire(*section, "txd_rxd", plug.txdRxd);
  readWire(*section, "rts_cts", plug.rtsCts);
  readWire(*section, "dtr_dsr", plug.dtrDsr);
  readWire(*section, "dtr_ri", plug.dtrRi);
  readWire(*section, "dtr_dcd", plug.dtrDcd);
  section->integer("max_good_baud", 0, kMaxBaud, plug.maxGoodBaud, "0 (no limit) up to 115200");
  section->integer("corrupt_mask", 0, 0xFF, plug.corruptMask, "a byte, 0 to 0xFF");
  section->finish();
  port.plug = plug;
}

void readFaults(Section& uart, UartFaults& faults) {
  std::optional<Section> section = uart.table("faults");
  if (!section)
    return;
  section->optionalMicroseconds("vanish_at_us", faults.vanishAt);
  section->optionalMicroseconds("appear_at_us", faults.appearAt);
  section->flag("stuck_iir", faults.stuckIir);
  forEachTable(*section, "stuck_registers", [&](Section& stuck, size_t) {
    StuckRegister reg{0, 0};
    if (stuck.node("offset") == nullptr) {
      stuck.context().fail(stuck.line(), stuck.keyPath("offset"),
                           "missing: the register offset, 0 to 7");
    }
    if (stuck.node("value") == nullptr) {
      stuck.context().fail(stuck.line(), stuck.keyPath("value"),
                           "missing: the value read, 0 to 0xFF");
    }
    stuck.integer("offset", 0, kUartRegisterCount - 1, reg.offset, "a register offset, 0 to 7");
    stuck.integer("value", 0, 0xFF, reg.value, "a byte, 0 to 0xFF");
    faults.stuckRegisters.push_back(reg);
  });
  section->finish();
}

void readRegisters(Section& uart, SerialPortConfig& port) {
  std::optional<Section> section = uart.table("registers");
  if (!section)
    return;
  UartRegisters& r = port.registers;
  section->integer("divisor", 0, 0xFFFF, r.divisor, "0 to 0xFFFF");
  section->integer("lcr", 0, 0xFF, r.lcr, "a byte, 0 to 0xFF");
  section->integer("ier", 0, IER_MASK, r.ier, "0 to 0x0F (IER bits 4-7 do not exist)");
  section->integer("mcr", 0, MCR_MASK, r.mcr, "0 to 0x1F (MCR bits 5-7 do not exist)");
  section->integer("fcr", 0, 0xFF, r.fcr, "a byte, 0 to 0xFF");
  section->integer("scr", 0, 0xFF, r.scr, "a byte, 0 to 0xFF");
  section->byteList("received", kMaxReceivedAsFound, r.received,
                    "a receiver holds no more than a 16750's 64-byte FIFO");
  if (r.fcr != 0 && !uartTraits(port.model).hasFcr) {
    section->fail(*section->node("fcr"), "fcr", "this UART model has no FIFO control register");
  }
  section->finish();
}

void readUart(Section& section, SerialPortConfig& port) {
  if (section.node("base") == nullptr) {
    section.context().fail(section.line(), section.keyPath("base"),
                           "missing: the UART's base port");
  }
  section.integer("base", 0, kHighestUartBase, port.base, "a port address, 0 to 0xFFF8");
  std::string model(uartTraits(port.model).name);
  section.text("model", model);
  if (const UartTraits* traits = findUartTraits(model)) {
    port.model = traits->model;
  } else {
    section.fail(*section.node("model"), "model",
                 "\"" + model + "\" is not a UART model (" + uartModelNames() + ")");
  }
  const toml::node* irq = section.node("irq");
  section.integer("irq", 0, 15, port.irq, "0 (not wired) or an ISA IRQ line");
  if (irq != nullptr && port.irq != 0 && !(kIsaIrqPins >> port.irq & 1)) {
    section.fail(*irq, "irq",
                 std::to_string(port.irq) +
                     " is not on the ISA bus: a card can use 2 (seen as 9), 3, 4, 5, 6, 7, 10, "
                     "11, 12, 14 or 15, or 0 for not wired");
  }
  std::string card = "common";
  section.text("card", card);
  if (card == "common") {
    port.card = CardDesign::Common;
  } else if (card == "shareable") {
    port.card = CardDesign::Shareable;
  } else {
    section.fail(*section.node("card"), "card",
                 "\"" + card + "\" is not a card design (common, shareable)");
  }
  const toml::node* inputs = section.node("external_inputs");
  section.integer("external_inputs", 0, 0xFF, port.externalInputs,
                  "MSR bits 4-7: CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80");
  if (inputs != nullptr && (port.externalInputs & ~MSR_INPUTS) != 0) {
    section.fail(
        *inputs, "external_inputs",
        hexNumber(port.externalInputs) + " has bits outside CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80");
  }
  readRegisters(section, port);
  readPlug(section, port);
  readFaults(section, port.faults);
}

void readParallel(Section& section, ParallelPortConfig& lpt) {
  if (section.node("base") == nullptr) {
    section.context().fail(section.line(), section.keyPath("base"),
                           "missing: the adapter's base port");
  }
  section.integer("base", 0, 0x10000 - kLptRegisterCount, lpt.base, "a port address, 0 to 0xFFFD");
  section.flag("printer", lpt.printer);
  if (section.node("status") != nullptr) {
    uint8_t status = 0;
    section.integer("status", 0, 0xFF, status, "a byte, 0 to 0xFF");
    lpt.status = status;
  }
}

void readGamePort(Section& section, GamePortConfig& game) {
  section.flag("joystick", game.joystick);
  const toml::array* axes = section.array("axis_time_us");
  if (axes != nullptr) {
    if (axes->size() != 4) {
      section.fail(*section.node("axis_time_us"), "axis_time_us",
                   "needs four times (X1, Y1, X2, Y2; 0 for an axis with nothing on it)");
    }
    for (size_t i = 0; i < axes->size() && i < 4 && !section.context().failed(); ++i) {
      const toml::node& element = *axes->get(i);
      double us = -1;
      if (const auto* v = element.as_integer())
        us = static_cast<double>(v->get());
      if (const auto* v = element.as_floating_point())
        us = v->get();
      // Appended piece by piece: `"..." + std::to_string(i)` draws a false
      // -Wrestrict from g++ 12's string code when built for 32-bit x86.
      std::string path = "axis_time_us[";
      path += std::to_string(i);
      path += ']';
      if (!element.is_number()) {
        section.wrongType(element, path, "a number of microseconds");
      } else if (!(us >= 0) || us > kMaxMicroseconds) {
        section.fail(element, path, "out of range: must be 0 or more microseconds");
      } else {
        game.axisTime[i] = static_cast<Time>(std::llround(us * 1000.0));
      }
    }
  }
  section.integer("buttons_pressed", 0, 0x0F, game.buttonsPressed,
                  "0 to 0x0F, a bit per button held down");
}

struct Claim {
  uint32_t first;
  uint32_t last;
  std::string owner;
};

// Two devices answering the same port would fight over the bus: refuse.
void checkOverlaps(Context& context, const toml::table& root, const MachineDescription& d) {
  std::vector<Claim> claims = {
      {kPicMasterCommand, kPicMasterMask, "the master 8259A"},
      {kPicSlaveCommand, kPicSlaveMask, "the slave 8259A"},
      {kPitChannel0, kPitControl, "the interval timer"},
      {kSystemControlPort, kSystemControlPort, "system control port 0x61"},
      {kIoDelayPort, kIoDelayPort, "the delay port 0xEB"},
  };
  if (d.gamePort)
    claims.push_back({kGamePort, kGamePort, "the game port"});
  auto check = [&](const Claim& claim, const std::string& key, const toml::node* at) {
    for (const Claim& other : claims) {
      if (claim.first <= other.last && other.first <= claim.last) {
        context.fail(at != nullptr ? lineOf(*at) : 0, key,
                     "ports " + hexNumber(claim.first) + "-" + hexNumber(claim.last) + " overlap " +
                         other.owner + " at " + hexNumber(other.first) + "-" +
                         hexNumber(other.last));
        return;
      }
    }
    claims.push_back(claim);
  };
  auto baseNode = [&](const char* list, size_t i) -> const toml::node* {
    const toml::array* a = root.get(list) != nullptr ? root.get(list)->as_array() : nullptr;
    const toml::table* t = a != nullptr && i < a->size() ? a->get(i)->as_table() : nullptr;
    return t != nullptr ? t->get("base") : nullptr;
  };
  for (size_t i = 0; i < d.parallelPorts.size() && !context.failed(); ++i) {
    uint32_t base = d.parallelPorts[i].base;
    check({base, base + kLptRegisterCount - 1, "parallel[" + std::to_string(i) + "]"},
          "parallel[" + std::to_string(i) + "].base", baseNode("parallel", i));
  }
  for (size_t i = 0; i < d.serialPorts.size() && !context.failed(); ++i) {
    uint32_t base = d.serialPorts[i].base;
    check({base, base + kUartRegisterCount - 1, "uart[" + std::to_string(i) + "]"},
          "uart[" + std::to_string(i) + "].base", baseNode("uart", i));
  }
}

}  // namespace

void readMachine(Context& context, const toml::table& root, MachineDescription& d) {
  Section top(context, root, "");
  top.text("name", d.name);
  top.text("summary", d.summary);
  if (std::optional<Section> bus = top.table("bus")) {
    bus->microseconds("time_us", d.busTime, kShortestBusCycleUs, kLongestBusCycleUs,
                      "0.1 to 4 microseconds, the I/O cycles an ISA bus can have");
    bus->integer("floating", 0, 0xFF, d.floatingBus, "a byte, 0 to 0xFF");
    bus->finish();
  }
  if (std::optional<Section> pic = top.table("pic")) {
    pic->integer("master_mask", 0, 0xFF, d.masterMask, "a byte, 0 to 0xFF");
    pic->integer("slave_mask", 0, 0xFF, d.slaveMask, "a byte, 0 to 0xFF");
    pic->irqList("idle_low_lines", d.idleLowLines);
    pic->irqList("requesting_lines", d.requestingLines);
    pic->finish();
  }
  if (std::optional<Section> timer = top.table("timer")) {
    timer->flag("ticks_on_irq0", d.timerTicksOnIrq0);
    timer->flag("counts", d.timerCounts);
    timer->integer("system_control", 0, kSysWritableBits, d.systemControl,
                   "0 to 0x0F (bits 4-7 of port 0x61 are status, not settable)");
    timer->finish();
  }
  forEachTable(top, "uart", [&](Section& section, size_t) {
    SerialPortConfig port;
    readUart(section, port);
    d.serialPorts.push_back(port);
  });
  forEachTable(top, "parallel", [&](Section& section, size_t) {
    ParallelPortConfig lpt;
    readParallel(section, lpt);
    d.parallelPorts.push_back(lpt);
  });
  if (std::optional<Section> game = top.table("game_port")) {
    GamePortConfig config;
    readGamePort(*game, config);
    game->finish();
    d.gamePort = config;
  }
  top.finish();
  if (!context.failed())
    checkOverlaps(context, root, d);
}

}  // namespace zeltra::sim
