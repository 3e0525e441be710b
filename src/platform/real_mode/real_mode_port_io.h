// PortIo for real mode: the processor's own IN, OUT, CLI and STI. Under DOS
// and on the bare BIOS nothing stands between the program and the I/O space.
#pragma once

#include <stdint.h>

#include "hw/port_io.h"

namespace zeltra::real_mode {

class RealModePortIo final : public PortIo {
 public:
  uint8_t inByte(uint16_t port) override {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
  }

  void outByte(uint16_t port, uint8_t value) override {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
  }

  // The "memory" clobber keeps the compiler from moving port accesses (all
  // volatile asm as well) or memory accesses across the flag change.
  void disableInterrupts() override { asm volatile("cli" : : : "memory"); }

  void enableInterrupts() override { asm volatile("sti" : : : "memory"); }
};

}  // namespace zeltra::real_mode
