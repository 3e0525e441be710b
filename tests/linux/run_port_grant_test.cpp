// The ports `zeltra` asks the kernel for are exactly the ports a run needs:
// every port a whole run touches, on every preset and on the descriptions of
// the four emulated PCs the real programs are tested on, lies inside the
// grant for its port list; and nothing in the grant goes unused, since each
// listed UART has all of offsets 0 to 6 touched and the fixed ports touched
// over all those runs are the board's list, no more and no fewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/port_table.h"
#include "hw/board_ports.h"
#include "hw/uart_registers.h"
#include "platform/linux/port_access.h"
#include "sim/machine/presets.h"
#include "whole_run.h"

namespace zeltra::linux_host {
namespace {

using Ports = std::bitset<0x10000>;

std::vector<std::string> machines() {
  std::vector<std::string> names;
  for (const sim::Preset& preset : sim::presets())
    names.emplace_back(preset.name);
  for (const char* twin : {"tests/boot/qemu-seabios.toml", "tests/boot/bochs.toml",
                           "tests/linux/qemu-pc.toml", "tests/dos/dosbox-default.toml"}) {
    names.push_back(std::string(ZELTRA_SOURCE_DIR) + "/" + twin);
  }
  return names;
}

PortTable listing(const std::vector<uint16_t>& bases) {
  PortTable table = {};
  for (uint16_t base : bases)
    table.ports[++table.count].base = base;
  return table;
}

Ports granted(const PortTable& table) {
  Ports ports;
  for (const PortRange& range : runPortRanges(table)) {
    for (uint32_t port = range.first; port < range.first + range.count; ++port)
      ports.set(port);
  }
  return ports;
}

// The bases of a port list written one hexadecimal address a line.
std::vector<uint16_t> basesOf(const std::string& list) {
  std::vector<uint16_t> bases;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);)
    bases.push_back(static_cast<uint16_t>(std::stoul(line, nullptr, 16)));
  return bases;
}

std::string hex(size_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%03zX", port);
  return text;
}

TEST(RunPortGrant, HoldsEveryPortARunTouchesAndNothingElse) {
  Ports boardTouched;
  for (const std::string& name : machines()) {
    const sim::MachineDescription machine = test::machineNamed(name);
    std::vector<uint16_t> ownPorts;
    for (const sim::SerialPortConfig& port : machine.serialPorts)
      ownPorts.push_back(port.base);
    // Run with the machine's own ports listed, and with no list at all.
    for (bool listed : {true, false}) {
      SCOPED_TRACE(name + (listed ? ", its ports listed" : ", no port list"));
      const test::WholeRun run = test::runWhole(
          machine, {.portList = listed ? std::optional(test::portListFor(machine)) : std::nullopt});
      ASSERT_EQ(run.exitCode, 0);
      ASSERT_TRUE(run.portList);
      // The list as the run used it: as given, or the defaults it wrote.
      const std::vector<uint16_t> bases = basesOf(*run.portList);
      const Ports grant = granted(listing(bases));
      const Ports outside = run.portsTouched & ~grant;
      for (size_t port = 0; port < outside.size(); ++port)
        EXPECT_FALSE(outside.test(port)) << "port " << hex(port) << " touched, not granted";

      Ports uartPorts;
      for (uint16_t base : bases) {
        for (uint16_t offset = 0; offset < kUartRegisterCount; ++offset)
          uartPorts.set(static_cast<uint16_t>(base + offset));
      }
      boardTouched |= run.portsTouched & ~uartPorts;
      // A UART answers at each of the machine's own ports: all seven of the
      // offsets granted for it are used, and the scratch register never.
      for (uint16_t base : ownPorts) {
        if (std::find(bases.begin(), bases.end(), base) == bases.end())
          continue;
        for (uint16_t offset = RBR; offset <= MSR; ++offset) {
          EXPECT_TRUE(run.portsTouched.test(static_cast<uint16_t>(base + offset)))
              << "offset " << offset << " of " << hex(base) << " granted, never touched";
        }
        EXPECT_FALSE(run.portsTouched.test(static_cast<uint16_t>(base + SCR))) << hex(base);
      }
    }
  }
  Ports board;
  for (uint16_t port : kRunBoardPorts)
    board.set(port);
  for (size_t port = 0; port < board.size(); ++port) {
    EXPECT_EQ(boardTouched.test(port), board.test(port))
        << "fixed port " << hex(port)
        << (board.test(port) ? " granted, never touched" : " touched, not on the board list");
  }
}

}  // namespace
}  // namespace zeltra::linux_host
