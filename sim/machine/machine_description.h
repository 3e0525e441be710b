// What is plugged into a simulated PC: read from a TOML file or taken from a
// built-in preset, then turned into a Machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hw/board_ports.h"
#include "sim/bus/scheduler.h"
#include "sim/devices/game_port.h"
#include "sim/devices/parallel_port.h"
#include "sim/devices/serial_port_config.h"

namespace zeltra::sim {

struct MachineDescription {
  std::string name;
  std::string summary;  // one line for the preset list
  Time busTime = kMicrosecond;
  uint8_t floatingBus = kFloatingBus;

  std::vector<SerialPortConfig> serialPorts;
  std::vector<ParallelPortConfig> parallelPorts;
  std::optional<GamePortConfig> gamePort;

  // Interrupt controllers as the BIOS left them.
  uint8_t masterMask = 0xB8;
  uint8_t slaveMask = 0x9D;
  // IRQ word: lines with a pull-down, idle low instead of floating high.
  uint16_t idleLowLines = 0;
  // IRQ word: lines some other device holds requesting from power-on.
  uint16_t requestingLines = 0;
  bool timerTicksOnIrq0 = true;  // channel 0 requesting IRQ 0 every 54.9 ms

  uint8_t systemControl = 0x00;  // port 0x61 as found (writable bits)
  bool timerCounts = true;       // false: channel 2's clock is gated off (a dead timer)
};

}  // namespace zeltra::sim
