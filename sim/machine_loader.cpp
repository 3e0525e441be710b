#include "machine_loader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "hw/board_ports.h"
#include "hw/pic_registers.h"
#include "hw/pit_registers.h"
#include "hw/uart_registers.h"
#include "presets.h"
#include "toml_guard.h"

// Parse failures come back as values, so nothing is thrown out of here.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace zeltra::sim {

namespace {

constexpr uint16_t kUartPorts = 8;
constexpr uint16_t kParallelPorts = 3;
// The IRQ pins of the ISA bus (2 reaches the slave's IR1 on an AT, as IRQ 9).
constexpr uint16_t kIsaIrqPins = 0b1101'1110'1111'1100;
constexpr uint8_t kMsrInputs = MSR_CTS | MSR_DSR | MSR_RI | MSR_DCD;
constexpr uint8_t kSystemControlWritableBits =
    kSysTimer2Gate | kSysSpeakerData | kSysParityCheckOff | kSysChannelCheckOff;
constexpr uint32_t kMaxBaud = kUartBaudClock;
constexpr double kMaxMicroseconds = 1e12;  // about eleven days of virtual time

const char* typeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    default:
      return "a date or time";
  }
}

std::string hex(uint32_t value) {
  std::ostringstream out;
  out << "0x" << std::uppercase << std::hex << value;
  return out.str();
}

// The first error found; once there is one, every later check is skipped.
class Context {
 public:
  explicit Context(std::string file) : file_(std::move(file)) {}

  void fail(uint32_t line, const std::string& key, const std::string& message) {
    if (error_)
      return;
    error_ = LoadError{file_, line, key, message};
  }
  bool failed() const { return error_.has_value(); }
  const LoadError& error() const { return *error_; }

 private:
  std::string file_;
  std::optional<LoadError> error_;
};

uint32_t lineOf(const toml::node& node) {
  return node.source().begin.line;
}

// One TOML table with the keys it may hold; reading a key marks it known,
// and finish() reports the first key (in file order) that nothing read.
class Section {
 public:
  Section(Context& context, const toml::table& table, std::string path)
      : context_(context), table_(table), path_(std::move(path)) {}

  std::string keyPath(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }
  uint32_t line() const { return lineOf(table_); }
  Context& context() { return context_; }

  // The node under `key`, or null; the key becomes known either way.
  const toml::node* node(std::string_view key) {
    bool seen = false;
    for (const std::string& k : known_)
      seen = seen || k == key;
    if (!seen)
      known_.emplace_back(key);
    return table_.get(key);
  }

  void fail(const toml::node& at, std::string_view key, const std::string& message) {
    context_.fail(lineOf(at), keyPath(key), message);
  }

  bool wrongType(const toml::node& at, std::string_view key, const char* expected) {
    fail(at, key, std::string("expected ") + expected + ", found " + typeName(at.type()));
    return true;
  }

  template <typename T>
  void integer(std::string_view key, int64_t min, int64_t max, T& out, const char* what = nullptr) {
    const toml::node* at = node(key);
    if (at == nullptr || context_.failed())
      return;
    const auto* value = at->as_integer();
    if (value == nullptr) {
      wrongType(*at, key, "an integer");
      return;
    }
    int64_t v = value->get();
    if (v < min || v > max) {
      std::string range = what != nullptr
                              ? std::string(what)
                              : "between " + std::to_string(min) + " and " + std::to_string(max);
      fail(*at, key, std::to_string(v) + " is out of range: must be " + range);
      return;
    }
    out = static_cast<T>(v);
  }

  void flag(std::string_view key, bool& out) {
    const toml::node* at = node(key);
    if (at == nullptr || context_.failed())
      return;
    if (const auto* value = at->as_boolean()) {
      out = value->get();
    } else {
      wrongType(*at, key, "true or false");
    }
  }

  void text(std::string_view key, std::string& out) {
    const toml::node* at = node(key);
    if (at == nullptr || context_.failed())
      return;
    if (const auto* value = at->as_string()) {
      out = value->get();
    } else {
      wrongType(*at, key, "a string");
    }
  }

  // A time in microseconds (integer or fraction), kept in nanoseconds.
  void microseconds(std::string_view key, Time& out, double min = 0) {
    const toml::node* at = node(key);
    if (at == nullptr || context_.failed())
      return;
    double us;
    if (const auto* i = at->as_integer()) {
      us = static_cast<double>(i->get());
    } else if (const auto* f = at->as_floating_point()) {
      us = f->get();
    } else {
      wrongType(*at, key, "a number of microseconds");
      return;
    }
    if (!(us >= min) || us > kMaxMicroseconds) {
      fail(*at, key,
           "out of range: must be " + std::string(min > 0 ? "above 0" : "0 or more") +
               " and at most 1e12 microseconds");
      return;
    }
    out = static_cast<Time>(std::llround(us * 1000.0));
  }

  void optionalMicroseconds(std::string_view key, std::optional<Time>& out) {
    if (table_.get(key) == nullptr) {
      node(key);
      return;
    }
    Time t = 0;
    microseconds(key, t);
    out = t;
  }

  // A sub-table, or nothing when absent or of the wrong type.
  std::optional<Section> table(std::string_view key) {
    const toml::node* at = node(key);
    if (at == nullptr || context_.failed())
      return std::nullopt;
    if (const toml::table* t = at->as_table())
      return Section(context_, *t, keyPath(key));
    wrongType(*at, key, "a table");
    return std::nullopt;
  }

  const toml::array* array(std::string_view key) {
    const toml::node* at = node(key);
    if (at == nullptr || context_.failed())
      return nullptr;
    if (const toml::array* a = at->as_array())
      return a;
    wrongType(*at, key, "an array");
    return nullptr;
  }

  // A list of IRQ numbers as a word with one bit per line.
  void irqList(std::string_view key, uint16_t& out) {
    const toml::array* list = array(key);
    if (list == nullptr)
      return;
    uint16_t word = 0;
    for (size_t i = 0; i < list->size() && !context_.failed(); ++i) {
      const toml::node& element = *list->get(i);
      std::string path = std::string(key) + "[" + std::to_string(i) + "]";
      const auto* value = element.as_integer();
      if (value == nullptr) {
        wrongType(element, path, "an IRQ number");
      } else if (value->get() < 0 || value->get() > 15) {
        fail(element, path, std::to_string(value->get()) + " is not an IRQ line (0 to 15)");
      } else {
        word = static_cast<uint16_t>(word | 1u << value->get());
      }
    }
    if (!context_.failed())
      out = word;
  }

  void finish() {
    if (context_.failed())
      return;
    const toml::key* first = nullptr;
    for (auto&& [key, value] : table_) {
      bool known = false;
      for (const std::string& k : known_)
        known = known || k == key.str();
      if (known)
        continue;
      if (first == nullptr || key.source().begin.line < first->source().begin.line)
        first = &key;
    }
    if (first == nullptr)
      return;
    std::string expected;
    for (const std::string& k : known_)
      expected += (expected.empty() ? "" : ", ") + k;
    context_.fail(first->source().begin.line, keyPath(first->str()),
                  "unknown key (known here: " + expected + ")");
  }

 private:
  Context& context_;
  const toml::table& table_;
  std::string path_;
  std::vector<std::string> known_;
};

// Calls `each(section, index)` for every table of an array of tables.
template <typename Each>
void forEachTable(Section& parent, std::string_view key, Each each) {
  const toml::array* list = parent.array(key);
  if (list == nullptr)
    return;
  for (size_t i = 0; i < list->size() && !parent.context().failed(); ++i) {
    const toml::node& element = *list->get(i);
    std::string path = std::string(key) + "[" + std::to_string(i) + "]";
    const toml::table* table = element.as_table();
    if (table == nullptr) {
      parent.wrongType(element, path, "a table");
      return;
    }
    Section section(parent.context(), *table, parent.keyPath(path));
    each(section, i);
    section.finish();
  }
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
    stuck.integer("offset", 0, kUartPorts - 1, reg.offset, "a register offset, 0 to 7");
    stuck.integer("value", 0, 0xFF, reg.value, "a byte, 0 to 0xFF");
    faults.stuckRegisters.push_back(reg);
  });
  section->finish();
}

bool hasFcr(UartModel model) {
  return model == UartModel::Ns16550 || model == UartModel::Ns16550A;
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
  if (r.fcr != 0 && !hasFcr(port.model)) {
    section->fail(*section->node("fcr"), "fcr", "this UART model has no FIFO control register");
  }
  section->finish();
}

void readUart(Section& section, SerialPortConfig& port) {
  if (section.node("base") == nullptr) {
    section.context().fail(section.line(), section.keyPath("base"),
                           "missing: the UART's base port");
  }
  section.integer("base", 0, 0x10000 - kUartPorts, port.base, "a port address, 0 to 0xFFF8");
  std::string model = "16550A";
  section.text("model", model);
  if (model == "8250") {
    port.model = UartModel::Ns8250;
  } else if (model == "16450") {
    port.model = UartModel::Ns16450;
  } else if (model == "16550") {
    port.model = UartModel::Ns16550;
  } else if (model == "16550A") {
    port.model = UartModel::Ns16550A;
  } else {
    section.fail(*section.node("model"), "model",
                 "\"" + model + "\" is not a UART model (8250, 16450, 16550, 16550A)");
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
  if (inputs != nullptr && (port.externalInputs & ~kMsrInputs) != 0) {
    section.fail(
        *inputs, "external_inputs",
        hex(port.externalInputs) + " has bits outside CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80");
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
  section.integer("base", 0, 0x10000 - kParallelPorts, lpt.base, "a port address, 0 to 0xFFFD");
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
      std::string path = "axis_time_us[" + std::to_string(i) + "]";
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
                     "ports " + hex(claim.first) + "-" + hex(claim.last) + " overlap " +
                         other.owner + " at " + hex(other.first) + "-" + hex(other.last));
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
    check({base, base + kParallelPorts - 1, "parallel[" + std::to_string(i) + "]"},
          "parallel[" + std::to_string(i) + "].base", baseNode("parallel", i));
  }
  for (size_t i = 0; i < d.serialPorts.size() && !context.failed(); ++i) {
    uint32_t base = d.serialPorts[i].base;
    check({base, base + kUartPorts - 1, "uart[" + std::to_string(i) + "]"},
          "uart[" + std::to_string(i) + "].base", baseNode("uart", i));
  }
}

void readMachine(Context& context, const toml::table& root, MachineDescription& d) {
  Section top(context, root, "");
  top.text("name", d.name);
  top.text("summary", d.summary);
  if (std::optional<Section> bus = top.table("bus")) {
    bus->microseconds("time_us", d.busTime, 1e-3);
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
    timer->integer("system_control", 0, kSystemControlWritableBits, d.systemControl,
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

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

LoadResult failure(LoadError error) {
  LoadResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

std::string LoadError::describe() const {
  std::string text = file;
  if (line != 0)
    text += ":" + std::to_string(line);
  text += ": ";
  if (!key.empty())
    text += key + ": ";
  return text + message;
}

LoadResult parseMachine(std::string_view text, const std::string& sourceName) {
  if (std::optional<TomlScreenFault> fault = screenToml(text))
    return failure({sourceName, fault->line, "", fault->message});
  try {
    toml::parse_result parsed = toml::parse(text, sourceName);
    if (!parsed) {
      const toml::parse_error& e = parsed.error();
      return failure({sourceName, e.source().begin.line, "",
                      "TOML syntax error: " + std::string(e.description())});
    }
    Context context(sourceName);
    MachineDescription d;
    readMachine(context, parsed.table(), d);
    if (context.failed())
      return failure(context.error());
    LoadResult result;
    result.machine = std::move(d);
    return result;
  } catch (const std::exception& e) {
    return failure({sourceName, 0, "", std::string("could not be read: ") + e.what()});
  }
}

LoadResult loadMachineFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return failure(
        {path, 0, "", "not a machine description file (no such file, or not a regular file)"});
  }
  if (std::filesystem::file_size(path, error) > kMaxDescriptionBytes && !error) {
    return failure({path, 0, "", "larger than 1 MiB: a machine description is a few kilobytes"});
  }
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return failure({path, 0, "", "cannot open the machine description file"});
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad())
    return failure({path, 0, "", "cannot read the machine description file"});
  LoadResult result = parseMachine(contents.str(), path);
  if (result.machine && result.machine->name.empty())
    result.machine->name = baseName(path);
  return result;
}

LoadResult loadMachine(const std::string& nameOrPath) {
  if (const Preset* preset = findPreset(nameOrPath)) {
    LoadResult result = parseMachine(preset->toml, "preset " + std::string(preset->name));
    if (result.machine && result.machine->name.empty())
      result.machine->name = preset->name;
    if (result.machine && result.machine->summary.empty())
      result.machine->summary = preset->summary;
    return result;
  }
  std::error_code error;
  if (!std::filesystem::exists(nameOrPath, error)) {
    std::string names;
    for (const Preset& preset : presets()) {
      names += (names.empty() ? "" : ", ") + std::string(preset.name);
    }
    return failure({nameOrPath, 0, "", "no such preset or file (presets: " + names + ")"});
  }
  return loadMachineFile(nameOrPath);
}

}  // namespace zeltra::sim
