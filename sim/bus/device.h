// A device on the simulated I/O bus.
#pragma once

#include <cstdint>

namespace zeltra::sim {

class Device {
 public:
  virtual ~Device() = default;

  // A read of one of the ports the device claimed on the bus (the full port
  // address is passed).
  virtual uint8_t read(uint16_t port) = 0;

  // A write of one of the ports the device claimed.
  virtual void write(uint16_t port, uint8_t value) = 0;
};

}  // namespace zeltra::sim
