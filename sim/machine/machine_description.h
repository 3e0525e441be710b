// What is plugged into a simulated PC: read from a TOML file or taken from a
// built-in preset, then turned into a Machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/bus/scheduler.h"
#include "sim/devices/serial_port_config.h"

namespace zeltra::sim {

struct ParallelPortConfig {
  uint16_t base = 0x378;
  bool printer = false;           // a printer attached, on line, with paper
  std::optional<uint8_t> status;  // a fixed status register value instead
};

struct GamePortConfig {
  bool joystick = true;  // a stick attached; without one the axis bits never time out
  // Time each axis one-shot stays high after the write (stick position), X1 Y1 X2 Y2;
  // 0 for an axis with nothing on it, whose one-shot never times out.
  Time axisTime[4] = {500 * kMicrosecond, 500 * kMicrosecond, 500 * kMicrosecond,
                      500 * kMicrosecond};
  uint8_t buttonsPressed = 0;  // bit n: button n held down
};

struct MachineDescription {
  std::string name;
  std::string summary;  // one line for the preset list
  Time busTime = kMicrosecond;
  uint8_t floatingBus = 0xFF;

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
