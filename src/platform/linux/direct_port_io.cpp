#include "platform/linux/direct_port_io.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "zeltra reaches the serial ports with x86 in/out instructions: build it for x86 only"
#endif

namespace zeltra::linux_host {

uint8_t DirectPortIo::inByte(uint16_t port) {
  uint8_t value;
  // "memory": the access has effects outside the compiler's view, so nothing
  // is moved across it.
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
  return value;
}

void DirectPortIo::outByte(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

void DirectPortIo::disableInterrupts() {
  stretch_.begin();
}

void DirectPortIo::enableInterrupts() {
  stretch_.end();
}

}  // namespace zeltra::linux_host
