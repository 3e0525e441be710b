// Feeds any bytes to the machine-description loader. It must give exactly
// one of a description or an error that starts with the file and a line of
// the text (or the file alone), never crash, throw or reach undefined
// behaviour; a description it accepts must build a machine whose every listed
// port can be read and written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hw/uart_registers.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "machine-description invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zeltra::sim::LoadResult result = zeltra::sim::parseMachine(text, "fuzz.toml");
  check(result.machine.has_value() != result.error.has_value(),
        "not exactly one of machine or error");
  if (result.error) {
    size_t lines = 1;
    for (char c : text)
      lines += c == '\n';
    check(result.error->line <= lines, "error names a line past the end of the text");
    std::string where = result.error->line == 0
                            ? std::string("fuzz.toml: ")
                            : "fuzz.toml:" + std::to_string(result.error->line) + ": ";
    check(result.error->describe().rfind(where, 0) == 0, "error does not start with file:line");
    check(!result.error->message.empty(), "empty error message");
    return 0;
  }
  zeltra::sim::Machine machine(*result.machine);
  zeltra::PortIo& io = machine.io();
  for (const auto& port : result.machine->serialPorts) {
    for (uint16_t offset = zeltra::RBR; offset <= zeltra::SCR; ++offset) {
      io.outByte(static_cast<uint16_t>(port.base + offset), 0x5A);
      io.inByte(static_cast<uint16_t>(port.base + offset));
    }
  }
  for (size_t i = 0; i < result.machine->serialPorts.size(); ++i)
    machine.uart(i);
  return 0;
}
