// One serial port of the simulated PC: the UART chip, the card's interrupt
// driver onto its ISA IRQ line, and whatever is plugged into the connector.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/bus/bus.h"
#include "sim/bus/irq_line.h"
#include "sim/bus/signal_recorder.h"
#include "sim/devices/serial_port_config.h"
#include "sim/devices/uart_state.h"

namespace zeltra::sim {

class SerialPort : public Device {
 public:
  // Claims base..base+7 on the bus; `line` is the ISA IRQ line the card is
  // jumpered to, or null when it is not wired. `name` is used in traces.
  SerialPort(Bus& bus, IrqLine* line, SignalRecorder* recorder, const SerialPortConfig& config,
             const std::string& name);
  ~SerialPort() override;

  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // The UART's registers as they stand, without a bus cycle.
  UartState state() const;
  // The port as the description gave it.
  const SerialPortConfig& config() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zeltra::sim
