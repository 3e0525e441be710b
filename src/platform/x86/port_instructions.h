// The x86 processor's own I/O and interrupt-flag instructions, IN, OUT, CLI
// and STI, for every platform that runs the diagnostic on the metal: DOS and
// the bare BIOS in real mode, a Linux process granted the ports, a UEFI
// application. Each function is the one instruction.
//
// Volatile asm keeps the port accesses and flag changes in program order
// among themselves; the "memory" clobber on each also keeps the compiler from
// moving a memory access across one, or holding memory in a register over
// it, since the access has effects outside the compiler's view and an
// interrupt taken there may read or write that memory.
#pragma once

#include <stdint.h>

#if !defined(__i386__) && !defined(__x86_64__)
#error "the diagnostic reaches the ports with x86 in/out instructions: build this platform for x86"
#endif

namespace zeltra::x86 {

// IN AL, DX: one byte from an I/O port.
inline uint8_t inByte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
  return value;
}

// OUT DX, AL: one byte to an I/O port.
inline void outByte(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

// CLI: masks the processor's maskable interrupts. Faults outside ring 0 and
// real mode unless IOPL allows it (never in a Linux process).
inline void clearInterruptFlag() {
  asm volatile("cli" : : : "memory");
}

// STI: takes maskable interrupts again, after the next instruction.
inline void setInterruptFlag() {
  asm volatile("sti" : : : "memory");
}

}  // namespace zeltra::x86
