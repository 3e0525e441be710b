// Placeholder until the UART model lands: a port that never answers.
#include "devices/serial_port.h"

namespace zeltra::sim {

struct SerialPort::Impl {
  Bus& bus;
  SerialPortConfig config;
};

SerialPort::SerialPort(Bus& bus, IrqLine*, SignalRecorder*, const SerialPortConfig& config,
                       const std::string&)
    : impl_(new Impl{bus, config}) {}

SerialPort::~SerialPort() = default;

uint8_t SerialPort::read(uint16_t) { return impl_->bus.floatingValue(); }

void SerialPort::write(uint16_t, uint8_t) {}

UartState SerialPort::state() const { return UartState{}; }

const SerialPortConfig& SerialPort::config() const { return impl_->config; }

}  // namespace zeltra::sim
