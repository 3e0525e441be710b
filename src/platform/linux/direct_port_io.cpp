#include "platform/linux/direct_port_io.h"

#include "platform/x86/port_instructions.h"

namespace zeltra::linux_host {

uint8_t DirectPortIo::inByte(uint16_t port) {
  return x86::inByte(port);
}

void DirectPortIo::outByte(uint16_t port, uint8_t value) {
  x86::outByte(port, value);
}

void DirectPortIo::beginUninterrupted() {
  stretch_.begin();
}

void DirectPortIo::endUninterrupted() {
  stretch_.end();
}

}  // namespace zeltra::linux_host
