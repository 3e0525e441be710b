// Register access of one UART: the port is the base address plus the
// register's offset.
#pragma once

#include <stdint.h>

#include "hw/port_io.h"

namespace zeltra {

// Reads the UART register at `offset` from `base`.
inline uint8_t readUart(PortIo& io, uint16_t base, uint16_t offset) {
  return io.inByte(static_cast<uint16_t>(base + offset));
}

// Writes the UART register at `offset` from `base`.
inline void writeUart(PortIo& io, uint16_t base, uint16_t offset, uint8_t value) {
  io.outByte(static_cast<uint16_t>(base + offset), value);
}

}  // namespace zeltra
