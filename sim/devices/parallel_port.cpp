#include "sim/devices/parallel_port.h"

#include "hw/board_ports.h"

namespace zeltra::sim {

ParallelPort::ParallelPort(Bus& bus, uint16_t base, bool printer, std::optional<uint8_t> status)
    : base_(base),
      status_(status.value_or(printer ? kLptStatusPrinterReady : kLptStatusNoPrinter)) {
  bus.map(base, static_cast<uint16_t>(base + kLptControlOffset), this);
}

uint8_t ParallelPort::read(uint16_t port) {
  switch (port - base_) {
    case kLptDataOffset:
      return data_;
    case kLptStatusOffset:
      return status_;
    default:
      return control_ | kLptControlUnused;
  }
}

void ParallelPort::write(uint16_t port, uint8_t value) {
  switch (port - base_) {
    case kLptDataOffset:
      data_ = value;
      break;
    case kLptControlOffset:
      control_ = value & static_cast<uint8_t>(~kLptControlUnused);
      break;
    default:  // the status register is read-only
      break;
  }
}

}  // namespace zeltra::sim
