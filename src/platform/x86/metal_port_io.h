// PortIo for a program that owns the processor (DOS and the bare BIOS in
// real mode, or firmware's ring 0): every access is the processor's own IN or
// OUT, and an uninterrupted section runs between CLI and STI.
#pragma once

#include <stdint.h>

#include "hw/port_io.h"
#include "platform/x86/port_instructions.h"

namespace zeltra::x86 {

class MetalPortIo final : public PortIo {
 public:
  // One IN instruction.
  uint8_t inByte(uint16_t port) override { return x86::inByte(port); }

  // One OUT instruction.
  void outByte(uint16_t port, uint8_t value) override { x86::outByte(port, value); }

 private:
  void beginUninterrupted() override { clearInterruptFlag(); }
  void endUninterrupted() override { setInterruptFlag(); }
};

}  // namespace zeltra::x86
