// PortIo for real mode: the processor's own IN, OUT, CLI and STI. Under DOS
// and on the bare BIOS nothing stands between the program and the I/O space.
#pragma once

#include <stdint.h>

#include "hw/port_io.h"

namespace zeltra::real_mode {

class RealModePortIo final : public PortIo {
 public:
  // Volatile asm keeps the port accesses and flag changes in program order
  // among themselves; the "memory" clobber on each also keeps the compiler
  // from moving a memory access across one, or holding memory in a register
  // over it, since an interrupt taken there may read or write that memory.
  uint8_t inByte(uint16_t port) override {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
  }

  void outByte(uint16_t port, uint8_t value) override {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port) : "memory");
  }

  void disableInterrupts() override { asm volatile("cli" : : : "memory"); }

  void enableInterrupts() override { asm volatile("sti" : : : "memory"); }
};

}  // namespace zeltra::real_mode
