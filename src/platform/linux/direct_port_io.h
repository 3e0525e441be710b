// PortIo on a Linux PC: every access is one x86 in or out instruction on the
// real I/O port space, which the process must have been granted first
// (port_access.h). Built for x86 only (platform/x86/port_instructions.h).
#pragma once

#include <stdint.h>

#include "hw/port_io.h"
#include "platform/linux/realtime_stretch.h"

namespace zeltra::linux_host {

class DirectPortIo final : public PortIo {
 public:
  // One inb instruction.
  uint8_t inByte(uint16_t port) override;

  // One outb instruction.
  void outByte(uint16_t port, uint8_t value) override;

 private:
  // A process may not clear the interrupt flag: an uninterrupted section is
  // a stretch at the top real-time priority instead (realtime_stretch.h).
  void beginUninterrupted() override;
  void endUninterrupted() override;

  RealtimeStretch stretch_;
};

}  // namespace zeltra::linux_host
