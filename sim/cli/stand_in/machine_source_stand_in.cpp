// Stand-in until the preset list and the TOML loader land: one typical PC.
#include "machine_source.h"

namespace zeltra::sim::cli {

namespace {
MachineDescription typical() {
  MachineDescription d;
  d.name = "typical";
  d.summary = "COM1 and COM2 with 16550A UARTs on IRQ 4 and 3, a plug on COM1";
  SerialPortConfig com1;
  com1.base = 0x3F8;
  com1.irq = 4;
  com1.plug = LoopbackPlug{};
  SerialPortConfig com2;
  com2.base = 0x2F8;
  com2.irq = 3;
  d.serialPorts = {com1, com2};
  d.parallelPorts = {ParallelPortConfig{}};
  d.gamePort = GamePortConfig{};
  return d;
}
}  // namespace

std::vector<PresetLine> presetLines() {
  return {{"typical", typical().summary}};
}

std::variant<MachineDescription, std::string> loadDescription(const std::string& nameOrPath) {
  if (nameOrPath == "typical")
    return typical();
  return "no preset or readable file named '" + nameOrPath + "'";
}

}  // namespace zeltra::sim::cli
