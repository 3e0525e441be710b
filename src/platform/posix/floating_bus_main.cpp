// zeltra-floating-bus: the diagnostic on a PC whose bus answers nothing, every
// read 0xFF and every write lost. A stand-in for the demonstration until the
// simulated PC's front end is there; it needs no privileges and no hardware.
#include <stdio.h>

#include "app/run_diagnostic.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_port_list_file.h"
#include "platform/posix/posix_run_control.h"

namespace {

class FloatingBus final : public zeltra::PortIo {
 public:
  uint8_t inByte(uint16_t) override { return 0xFF; }
  void outByte(uint16_t, uint8_t) override {}
  void disableInterrupts() override {}
  void enableInterrupts() override {}
};

}  // namespace

int main() {
  FloatingBus bus;
  zeltra::posix::PosixConsole console;
  zeltra::posix::PosixPortListFile portList;
  zeltra::posix::PosixRunControl control;
  if (!control.install()) {
    fprintf(stderr, "zeltra-floating-bus: cannot install the console-break handlers\n");
    return 1;
  }
  zeltra::Platform platform{bus, console, portList, control};
  return zeltra::runDiagnostic(platform);
}
