// The status register (base + 1) of a PC parallel printer adapter. Its bits
// are the printer's signals as they arrive on the connector: BUSY inverted
// in bit 7, ACK in bit 6, PAPER END in bit 5, SELECT in bit 4, ERROR in
// bit 3; bits 0-2 are not driven by the adapter and read as 1. An input
// with nothing attached is pulled high by the adapter. The data and control
// registers (base, base + 2) are latches; the diagnostic never reads them,
// so the model keeps only what was written.
#pragma once

#include <cstdint>
#include <optional>

#include "hw/board_ports.h"
#include "sim/bus/bus.h"
#include "sim/bus/device.h"

namespace zeltra::sim {

// What a machine description says about one parallel adapter.
struct ParallelPortConfig {
  uint16_t base = kLpt1Base;
  bool printer = false;           // a printer attached, on line, with paper
  std::optional<uint8_t> status;  // a fixed status register value instead
};

class ParallelPort : public Device {
 public:
  // Claims base..base+2. `status`, when given, replaces what the printer
  // (or its absence) would show.
  ParallelPort(Bus& bus, uint16_t base, bool printer, std::optional<uint8_t> status);

  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // The status register as the printer (or its absence) drives it.
  uint8_t status() const { return status_; }

 private:
  uint16_t base_;
  uint8_t status_;
  uint8_t data_ = 0;
  uint8_t control_ = 0;
};

}  // namespace zeltra::sim
