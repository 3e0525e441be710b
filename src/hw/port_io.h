// The one seam between the diagnostic and the machine: byte-wide I/O port
// access and the processor interrupt flag. Every platform (the simulated PC,
// Linux with direct port access, DOS in real mode) supplies an implementation.
#pragma once

#include <stdint.h>

namespace zeltra {

class PortIo {
 public:
  // Reads one byte from an I/O port. A port where nothing answers returns
  // whatever the bus delivers; deciding what that means is the caller's job.
  virtual uint8_t inByte(uint16_t port) = 0;

  // Writes one byte to an I/O port.
  virtual void outByte(uint16_t port, uint8_t value) = 0;

  // Clears the processor's interrupt-enable flag.
  virtual void disableInterrupts() = 0;

  // Sets the processor's interrupt-enable flag, whatever it was before: the
  // pair does not nest and saves nothing.
  virtual void enableInterrupts() = 0;

 protected:
  ~PortIo() = default;
};

// Writes `count` bytes (0, 1, 2, ... modulo 256) to the delay port 0xEB: a
// pause made of bus cycles alone, with no time base.
void ioDelay(PortIo& io, uint16_t count);

}  // namespace zeltra
