// Machine descriptions: every field read from TOML, every kind of bad file
// refused with its file, line and key, and the presets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "sim/machine/presets.h"
#include "sim/machine/toml_guard.h"

namespace zeltra::sim {
namespace {

std::string repeat(std::string_view text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i)
    out += text;
  return out;
}

constexpr const char* kFull = R"(name = "bench"
summary = "every field"

[bus]
time_us = 0.5
floating = 0x00

[pic]
master_mask = 0xA0
slave_mask = 0x00
idle_low_lines = [5, 10]
requesting_lines = [7]

[timer]
ticks_on_irq0 = false
counts = false
system_control = 0x0C

[[uart]]
base = 0x2E8
model = "8250"
irq = 2
card = "shareable"
external_inputs = 0xB0
[uart.registers]
divisor = 0x180
lcr = 0x1B
ier = 0x0F
mcr = 0x1F
scr = 0x55
received = [0x41, 0x0D]
[uart.plug]
max_good_baud = 57600
corrupt_mask = 0x20
txd_rxd = { delay_us = 1.5 }
rts_cts = { connected = false }
dtr_dsr = { stuck = "low" }
dtr_ri = { stuck = "high", delay_us = 3 }
dtr_dcd = { stuck = "no" }
[uart.faults]
vanish_at_us = 250000
appear_at_us = 1000
stuck_iir = true
stuck_registers = [ { offset = 5, value = 0x60 }, { offset = 7, value = 0xFF } ]

[[uart]]
base = 0x3F8
fcr = 0
registers = { fcr = 0xC1 }

[[parallel]]
base = 0x3BC
printer = true
status = 0x5F

[game_port]
joystick = false
axis_time_us = [24.2, 1124, 0, 600]
buttons_pressed = 0x3
)";

// Each model by the name its data sheet gives it.
TEST(Loader, ReadsEveryModelName) {
  struct Case {
    const char* name;
    UartModel model;
  };
  const Case cases[] = {{"8250", UartModel::Ns8250},
                        {"16450", UartModel::Ns16450},
                        {"16550", UartModel::Ns16550},
                        {"16550A", UartModel::Ns16550A},
                        {"16750", UartModel::Ti16750}};
  for (const Case& c : cases) {
    LoadResult result = parseMachine(
        "[[uart]]\nbase = 0x3F8\nmodel = \"" + std::string(c.name) + "\"\n", "model.toml");
    ASSERT_TRUE(result) << c.name << ": " << result.error->describe();
    EXPECT_EQ(result.machine->serialPorts.at(0).model, c.model) << c.name;
  }
}

TEST(Loader, ReadsEveryField) {
  // The misplaced fcr key is caught; take it out and everything else loads.
  std::string text = kFull;
  LoadResult bad = parseMachine(text, "full.toml");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error->describe(),
            "full.toml:48: uart[1].fcr: unknown key (known here: base, model, irq, card, "
            "external_inputs, registers, plug, faults)");
  text.erase(text.find("fcr = 0\n"), 8);
  LoadResult result = parseMachine(text, "full.toml");
  ASSERT_TRUE(result) << result.error->describe();
  const MachineDescription& d = *result.machine;
  EXPECT_EQ(d.name, "bench");
  EXPECT_EQ(d.summary, "every field");
  EXPECT_EQ(d.busTime, 500u);
  EXPECT_EQ(d.floatingBus, 0x00);
  EXPECT_EQ(d.masterMask, 0xA0);
  EXPECT_EQ(d.slaveMask, 0x00);
  EXPECT_EQ(d.idleLowLines, (1u << 5) | (1u << 10));
  EXPECT_EQ(d.requestingLines, 1u << 7);
  EXPECT_FALSE(d.timerTicksOnIrq0);
  EXPECT_FALSE(d.timerCounts);
  EXPECT_EQ(d.systemControl, 0x0C);

  ASSERT_EQ(d.serialPorts.size(), 2u);
  const SerialPortConfig& a = d.serialPorts[0];
  EXPECT_EQ(a.base, 0x2E8);
  EXPECT_EQ(a.model, UartModel::Ns8250);
  EXPECT_EQ(a.irq, 2);
  EXPECT_EQ(a.card, CardDesign::Shareable);
  EXPECT_EQ(a.externalInputs, 0xB0);
  EXPECT_EQ(a.registers.divisor, 0x180);
  EXPECT_EQ(a.registers.lcr, 0x1B);
  EXPECT_EQ(a.registers.ier, 0x0F);
  EXPECT_EQ(a.registers.mcr, 0x1F);
  EXPECT_EQ(a.registers.fcr, 0x00);
  EXPECT_EQ(a.registers.scr, 0x55);
  EXPECT_EQ(a.registers.received, (std::vector<uint8_t>{0x41, 0x0D}));
  ASSERT_TRUE(a.plug.has_value());
  EXPECT_EQ(a.plug->maxGoodBaud, 57600u);
  EXPECT_EQ(a.plug->corruptMask, 0x20);
  EXPECT_EQ(a.plug->txdRxd.delay, 1500u);
  EXPECT_TRUE(a.plug->txdRxd.connected);
  EXPECT_FALSE(a.plug->rtsCts.connected);
  EXPECT_EQ(a.plug->dtrDsr.stuckAt, std::optional<bool>(false));
  EXPECT_EQ(a.plug->dtrRi.stuckAt, std::optional<bool>(true));
  EXPECT_EQ(a.plug->dtrRi.delay, 3000u);
  EXPECT_EQ(a.plug->dtrDcd.stuckAt, std::nullopt);
  EXPECT_EQ(a.faults.vanishAt, std::optional<Time>(250 * kMillisecond));
  EXPECT_EQ(a.faults.appearAt, std::optional<Time>(kMillisecond));
  EXPECT_TRUE(a.faults.stuckIir);
  ASSERT_EQ(a.faults.stuckRegisters.size(), 2u);
  EXPECT_EQ(a.faults.stuckRegisters[1].offset, 7);
  EXPECT_EQ(a.faults.stuckRegisters[1].value, 0xFF);

  const SerialPortConfig& b = d.serialPorts[1];  // defaults
  EXPECT_EQ(b.model, UartModel::Ns16550A);
  EXPECT_EQ(b.irq, 4);
  EXPECT_EQ(b.card, CardDesign::Common);
  EXPECT_EQ(b.registers.fcr, 0xC1);
  EXPECT_FALSE(b.plug.has_value());
  EXPECT_FALSE(b.faults.vanishAt.has_value());

  ASSERT_EQ(d.parallelPorts.size(), 1u);
  EXPECT_EQ(d.parallelPorts[0].base, 0x3BC);
  EXPECT_TRUE(d.parallelPorts[0].printer);
  EXPECT_EQ(d.parallelPorts[0].status, std::optional<uint8_t>(0x5F));
  ASSERT_TRUE(d.gamePort.has_value());
  EXPECT_FALSE(d.gamePort->joystick);
  EXPECT_EQ(d.gamePort->axisTime[0], 24'200u);
  EXPECT_EQ(d.gamePort->axisTime[1], 1'124'000u);
  EXPECT_EQ(d.gamePort->axisTime[2], 0u);
  EXPECT_EQ(d.gamePort->buttonsPressed, 0x3);
}

TEST(Loader, EmptyTextIsAMachineWithDefaults) {
  LoadResult result = parseMachine("", "empty.toml");
  ASSERT_TRUE(result);
  EXPECT_EQ(result.machine->busTime, kMicrosecond);
  EXPECT_EQ(result.machine->masterMask, 0xB8);
  EXPECT_TRUE(result.machine->serialPorts.empty());
  EXPECT_FALSE(result.machine->gamePort.has_value());
}

struct BadCase {
  std::string name;
  std::string text;
  uint32_t line;
  std::string key;
  std::string messagePart;
};

class BadDescription : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDescription, IsRefusedNamingLineAndKey) {
  const BadCase& c = GetParam();
  LoadResult result = parseMachine(c.text, "bad.toml");
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->file, "bad.toml");
  EXPECT_EQ(result.error->line, c.line) << result.error->describe();
  EXPECT_EQ(result.error->key, c.key) << result.error->describe();
  EXPECT_NE(result.error->message.find(c.messagePart), std::string::npos)
      << result.error->describe();
  EXPECT_EQ(result.error->describe().rfind("bad.toml:" + std::to_string(c.line) + ": ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescription,
    ::testing::Values(
        BadCase{"Syntax", "name = \"x\"\n[bus\ntime_us = 1\n", 2, "", "TOML syntax error"},
        BadCase{"UnknownTopKey", "name = \"x\"\nbustime = 1\n", 2, "bustime", "unknown key"},
        BadCase{"UnknownNestedKey", "[[uart]]\nbase = 0x3F8\n[uart.plug]\nrts_cst = {}\n", 4,
                "uart[0].plug.rts_cst", "unknown key"},
        BadCase{"WrongType", "[[uart]]\nbase = \"3F8\"\n", 2, "uart[0].base",
                "expected an integer, found a string"},
        BadCase{"WrongTypeTable", "pic = 3\n", 1, "pic", "expected a table"},
        BadCase{"OutOfRange", "[pic]\nmaster_mask = 256\n", 2, "pic.master_mask", "out of range"},
        BadCase{"NegativeTime", "[bus]\ntime_us = -1\n", 2, "bus.time_us", "out of range"},
        BadCase{"ZeroBusTime", "[bus]\ntime_us = 0\n", 2, "bus.time_us",
                "must be 0.1 to 4 microseconds"},
        BadCase{"BusFasterThanIsa", "[bus]\ntime_us = 0.05\n", 2, "bus.time_us",
                "out of range: must be 0.1 to 4 microseconds, the I/O cycles an ISA bus can have"},
        BadCase{"BusSlowerThanIsa", "[bus]\ntime_us = 1e11\n", 2, "bus.time_us",
                "must be 0.1 to 4 microseconds"},
        BadCase{"UnknownModel", "[[uart]]\nbase = 0x3F8\nmodel = \"16551\"\n", 3, "uart[0].model",
                "\"16551\" is not a UART model (8250, 16450, 16550, 16550A, 16750)"},
        BadCase{"UnknownCard", "[[uart]]\nbase = 0x3F8\ncard = \"smart\"\n", 3, "uart[0].card",
                "common, shareable"},
        BadCase{"NotAnIsaIrq", "[[uart]]\nbase = 0x3F8\nirq = 13\n", 3, "uart[0].irq",
                "not on the ISA bus"},
        BadCase{"IrqTooHigh", "[[uart]]\nbase = 0x3F8\nirq = 16\n", 3, "uart[0].irq",
                "out of range"},
        BadCase{"MissingBase", "[[uart]]\nmodel = \"8250\"\n", 1, "uart[0].base", "missing"},
        BadCase{"McrBitsThatDoNotExist", "[[uart]]\nbase = 0x3F8\n[uart.registers]\nmcr = 0x20\n",
                4, "uart[0].registers.mcr", "bits 5-7"},
        BadCase{"FcrOnA16450",
                "[[uart]]\nbase = 0x3F8\nmodel = \"16450\"\nregisters = { fcr = 1 }\n", 4,
                "uart[0].registers.fcr", "no FIFO control register"},
        BadCase{
            "ReceivedMoreThanAFifoHolds",
            "[[uart]]\nbase = 0x3F8\n[uart.registers]\nreceived = [" + repeat("1, ", 64) + "1]\n",
            4, "uart[0].registers.received", "65 bytes, at most 64"},
        BadCase{"ReceivedNotAByte", "[[uart]]\nbase = 0x3F8\nregisters = { received = [256] }\n", 3,
                "uart[0].registers.received[0]", "256 is not a byte"},
        BadCase{"InputsOutsideMsr", "[[uart]]\nbase = 0x3F8\nexternal_inputs = 0x11\n", 3,
                "uart[0].external_inputs", "bits outside"},
        BadCase{"StuckWireLevel", "[[uart]]\nbase = 0x3F8\nplug = { dtr_ri = { stuck = 1 } }\n", 3,
                "uart[0].plug.dtr_ri.stuck", "expected a string"},
        BadCase{"StuckWireWord", "[[uart]]\nbase = 0x3F8\n[uart.plug.dtr_ri]\nstuck = \"maybe\"\n",
                4, "uart[0].plug.dtr_ri.stuck", "high, low, no"},
        BadCase{"BaudAboveTheClock", "[[uart]]\nbase = 0x3F8\nplug = { max_good_baud = 230400 }\n",
                3, "uart[0].plug.max_good_baud", "115200"},
        BadCase{"StuckRegisterOffset",
                "[[uart]]\nbase = 0x3F8\n[uart.faults]\nstuck_registers = [{ offset = 8, value = 1 "
                "}]\n",
                4, "uart[0].faults.stuck_registers[0].offset", "0 to 7"},
        BadCase{"StuckRegisterMissingValue",
                "[[uart]]\nbase = 0x3F8\n[uart.faults]\nstuck_registers = [{ offset = 2 }]\n", 4,
                "uart[0].faults.stuck_registers[0].value", "missing"},
        BadCase{"IrqListElement", "[pic]\nidle_low_lines = [3, 16]\n", 2, "pic.idle_low_lines[1]",
                "not an IRQ line"},
        BadCase{"SystemControlStatusBits", "[timer]\nsystem_control = 0x20\n", 2,
                "timer.system_control", "status"},
        BadCase{"GameAxesCount", "[game_port]\naxis_time_us = [1, 2]\n", 2,
                "game_port.axis_time_us", "four"},
        BadCase{"UartsOverlap", "[[uart]]\nbase = 0x3F8\n[[uart]]\nbase = 0x3FC\n", 4,
                "uart[1].base", "overlap uart[0]"},
        BadCase{"UartOverTheTimer", "[[uart]]\nbase = 0x40\n", 2, "uart[0].base",
                "overlap the interval timer"},
        BadCase{"UartArrayOfNonTables", "uart = [1]\n", 1, "uart[0]", "expected a table"},
        // What the TOML reader cannot take safely is refused before it sees it.
        BadCase{"NonAsciiOutsideAString", "name=\"x\"\n\xC3\xA9\n", 2, "", "byte 0xC3 outside"},
        BadCase{"NonAsciiInAHeader", "[[uart]]\nbase = 0x3F8\n[uart.pl\xC3\xBCg]\n", 3, "",
                "outside a string"},
        BadCase{"QuoteInsideANumber",
                "n0e = 0'''xW\xC3\xB9"
                "8\n",
                1, "", "outside a string"},
        BadCase{"BracketInsideAWord", "n =+[\"\xEF\xB1\xBF{{{", 1, "", "outside a string"},
        BadCase{"NonAsciiEscape", "summary = \"\"\"\\\xC3\xA9\"\"\"\n", 1, "", "not an escape"},
        BadCase{"NonAsciiAfterLineEndingBackslash",
                "name = \"x\"\nsummary = \"\"\"a \\\n\n  \xC3\xA9\"\"\"\n", 4, "",
                "line-ending backslash"},
        BadCase{"HeaderOfAQuarterMillionTables", "[a" + repeat(".a", 250'000) + "]\n", 1, "",
                "nested more than 64"},
        BadCase{"DeepDottedKey", "name = \"x\"\na" + repeat(".a", 70) + " = 1\n", 2, "",
                "nested more than 64"},
        BadCase{"DeepArrays", "x = " + repeat("[", 70) + repeat("]", 70) + "\n", 1, "",
                "nested more than 64"},
        BadCase{"DeepInlineTables", "x = " + repeat("{a = ", 70) + "1" + repeat("}", 70) + "\n", 1,
                "", "nested more than 64"},
        // Each part within the limit, together past it.
        BadCase{"DeepTogether",
                "[a" + repeat(".a", 15) + "]\nb" + repeat(".b", 15) + " = " + repeat("[{c = ", 10) +
                    "1" + repeat("}]", 10) + "\n",
                2, "", "nested more than 64"}),
    [](const auto& instance) { return instance.param.name; });

// Valid TOML that the screen in front of the reader must let through.
TEST(Loader, AcceptsNonAsciiInStringsAndComments) {
  struct Case {
    const char* what;
    std::string text;
    std::string name;
  };
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFname = \"bom\"\n", "bom"},
      {"basic string and comment",
       "name = \"\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB4\" # \xC3\xA9\n",
       "\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB4"},
      {"literal strings", "name = '\xC3\xA9'\nsummary = '''\n\xC3\xA9\n'''\n", "\xC3\xA9"},
      {"multi-line basic string", "name = \"\"\"\xC3\xA9 \\\n   b\xC3\xA9\"\"\"\n",
       "\xC3\xA9 b\xC3\xA9"},
      {"closing quotes that end the text", "name = \"\"\"x\"\"\"\"\"\nsummary = '''y'''''\n",
       "x\"\""},
      {"brackets, dots and quotes in strings",
       "name = \"a.b[c]{d} # \\\"q\\\" '\xC3\xA9\"\n\"summary\" = 'x \"[{.'\n",
       "a.b[c]{d} # \"q\" '\xC3\xA9"},
      {"a long array", "name = \"n\"\n[pic]\nidle_low_lines = [" + repeat("5, ", 100'000) + "5]\n",
       "n"},
      {"the deepest keys of the format",
       "name = \"n\"\n[[uart]]\nbase = 0x3F8\n[uart.faults]\n"
       "stuck_registers = [{ offset = 5, value = 1 }]\n",
       "n"},
  };
  for (const Case& c : cases) {
    LoadResult result = parseMachine(c.text, "good.toml");
    ASSERT_TRUE(result) << c.what << ": " << result.error->describe();
    EXPECT_EQ(result.machine->name, c.name) << c.what;
  }
}

TEST(Loader, RefusesATextLargerThan1MiB) {
  std::string text = repeat("#" + std::string(1022, 'x') + "\n", 1024);
  ASSERT_EQ(text.size(), kMaxDescriptionBytes);
  EXPECT_TRUE(parseMachine(text, "big.toml"));
  text += "\n";
  const std::string refusal = ": larger than 1 MiB: a machine description is a few kilobytes";
  LoadResult result = parseMachine(text, "big.toml");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error->describe(), "big.toml" + refusal);

  std::string path = ::testing::TempDir() + "/big-machine.toml";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  LoadResult file = loadMachine(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error->describe(), path + refusal);
}

TEST(Loader, FileErrorsNameTheFile) {
  std::string path = ::testing::TempDir() + "/bad-machine.toml";
  {
    std::ofstream out(path);
    out << "name = \"file\"\n\n[[uart]]\nbase = 0x3F8\nirq = \"four\"\n";
  }
  LoadResult result = loadMachine(path);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error->describe(),
            path + ":5: uart[0].irq: expected an integer, found a string");

  LoadResult directory = loadMachine(::testing::TempDir());
  ASSERT_FALSE(directory);
  EXPECT_NE(directory.error->describe().find("not a regular file"), std::string::npos);

  LoadResult missing = loadMachine("no-such-machine");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error->describe().find("no such preset or file"), std::string::npos);
}

TEST(Loader, FileNameNamesAMachineWithoutOne) {
  std::string path = ::testing::TempDir() + "/bench-pc.toml";
  {
    std::ofstream out(path);
    out << "[[uart]]\nbase = 0x3F8\n";
  }
  LoadResult result = loadMachine(path);
  ASSERT_TRUE(result) << result.error->describe();
  EXPECT_EQ(result.machine->name, "bench-pc");
}

TEST(Loader, TheDocumentedExampleLoads) {
  std::ifstream doc(std::string(ZELTRA_SOURCE_DIR) + "/sim/machine/MACHINE-FORMAT.md");
  std::stringstream text;
  text << doc.rdbuf();
  std::string all = text.str();
  size_t start = all.find("```toml\n");
  ASSERT_NE(start, std::string::npos);
  start += 8;
  std::string example = all.substr(start, all.find("```", start) - start);
  LoadResult result = parseMachine(example, "MACHINE-FORMAT.md example");
  ASSERT_TRUE(result) << result.error->describe();
  EXPECT_EQ(result.machine->serialPorts.size(), 2u);
}

TEST(Presets, EveryPresetLoadsAndBuilds) {
  ASSERT_GE(presets().size(), 5u);
  EXPECT_EQ(presets().front().name, kDefaultPreset);
  for (const Preset& preset : presets()) {
    LoadResult result = loadMachine(std::string(preset.name));
    ASSERT_TRUE(result) << result.error->describe();
    EXPECT_EQ(result.machine->name, preset.name);
    EXPECT_FALSE(result.machine->summary.empty());
    Machine machine(*result.machine);
    EXPECT_EQ(machine.masterMask(), result.machine->masterMask);
  }
}

TEST(Presets, SayWhatTheyShouldHold) {
  MachineDescription typical = *loadMachine("typical").machine;
  ASSERT_EQ(typical.serialPorts.size(), 2u);
  EXPECT_EQ(typical.serialPorts[0].base, 0x3F8);
  EXPECT_EQ(typical.serialPorts[0].model, UartModel::Ns16550A);
  EXPECT_TRUE(typical.serialPorts[0].plug.has_value());
  EXPECT_EQ(typical.serialPorts[1].model, UartModel::Ns16450);
  EXPECT_EQ(typical.serialPorts[1].irq, 3);
  EXPECT_FALSE(typical.serialPorts[1].plug.has_value());
  EXPECT_TRUE(typical.gamePort.has_value());
  EXPECT_EQ(typical.masterMask, 0xB8);

  EXPECT_TRUE(loadMachine("empty").machine->serialPorts.empty());

  MachineDescription sixteen = *loadMachine("sixteen").machine;
  ASSERT_EQ(sixteen.serialPorts.size(), 16u);
  for (const SerialPortConfig& port : sixteen.serialPorts) {
    EXPECT_EQ(port.irq, sixteen.serialPorts[0].irq);
    EXPECT_EQ(port.card, CardDesign::Shareable);
    EXPECT_FALSE(port.plug.has_value());
  }
  EXPECT_NE(sixteen.idleLowLines & (1u << sixteen.serialPorts[0].irq), 0);

  MachineDescription shared = *loadMachine("shared-irq").machine;
  int onFour = 0, common = 0;
  for (const SerialPortConfig& port : shared.serialPorts) {
    if (port.irq == 4) {
      ++onFour;
      if (port.card == CardDesign::Common)
        ++common;
    }
  }
  EXPECT_EQ(onFour, 2);
  EXPECT_EQ(common, 1);

  MachineDescription plugs = *loadMachine("plugs").machine;
  ASSERT_EQ(plugs.serialPorts.size(), 4u);
  EXPECT_EQ(plugs.serialPorts[1].plug->maxGoodBaud, 57600u);
  EXPECT_FALSE(plugs.serialPorts[2].plug->dtrRi.connected);
  EXPECT_EQ(plugs.serialPorts[3].plug->dtrDcd.stuckAt, std::optional<bool>(true));

  // More characters waiting than a 16550A's FIFO holds, in a 16750's 64.
  MachineDescription fifo64 = *loadMachine("fifo64").machine;
  ASSERT_EQ(fifo64.serialPorts.size(), 2u);
  const SerialPortConfig& deep = fifo64.serialPorts[0];
  EXPECT_EQ(deep.model, UartModel::Ti16750);
  EXPECT_EQ(deep.registers.fcr & (FCR_ENABLE | FCR_64_BYTE), FCR_ENABLE | FCR_64_BYTE);
  EXPECT_GT(deep.registers.received.size(), 16u);
  EXPECT_TRUE(deep.plug.has_value());
  EXPECT_EQ(fifo64.serialPorts[1].model, UartModel::Ti16750);
  EXPECT_EQ(fifo64.serialPorts[1].registers.fcr, 0x00);
}

}  // namespace
}  // namespace zeltra::sim
