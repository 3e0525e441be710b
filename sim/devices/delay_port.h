// Port 0xEB: the diagnostic writes it for a bus delay. Something on the
// board takes the write cycle and does nothing with it; a read gets the
// floating bus, as nothing drives the data lines.
#pragma once

#include <cstdint>

#include "hw/board_ports.h"
#include "sim/bus/bus.h"
#include "sim/bus/device.h"

namespace zeltra::sim {

class DelayPort : public Device {
 public:
  // Claims 0xEB.
  explicit DelayPort(Bus& bus) : floating_(bus.floatingValue()) {
    bus.map(kIoDelayPort, kIoDelayPort, this);
  }

  uint8_t read(uint16_t) override { return floating_; }
  void write(uint16_t, uint8_t) override {}

 private:
  uint8_t floating_;
};

}  // namespace zeltra::sim
