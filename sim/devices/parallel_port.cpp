#include "sim/devices/parallel_port.h"

#include "hw/board_ports.h"

namespace zeltra::sim {

namespace {

constexpr uint16_t kDataOffset = 0;
constexpr uint16_t kControlOffset = 2;
// Control register bits 5-7 are not there on the adapter: they read as 1.
constexpr uint8_t kControlUnused = 0xE0;

}  // namespace

ParallelPort::ParallelPort(Bus& bus, uint16_t base, bool printer, std::optional<uint8_t> status)
    : base_(base),
      status_(status.value_or(printer ? kLptStatusPrinterReady : kLptStatusNoPrinter)) {
  bus.map(base, static_cast<uint16_t>(base + kControlOffset), this);
}

uint8_t ParallelPort::read(uint16_t port) {
  switch (port - base_) {
    case kDataOffset:
      return data_;
    case kLptStatusOffset:
      return status_;
    default:
      return control_ | kControlUnused;
  }
}

void ParallelPort::write(uint16_t port, uint8_t value) {
  switch (port - base_) {
    case kDataOffset:
      data_ = value;
      break;
    case kControlOffset:
      control_ = value & static_cast<uint8_t>(~kControlUnused);
      break;
    default:  // the status register is read-only
      break;
  }
}

}  // namespace zeltra::sim
