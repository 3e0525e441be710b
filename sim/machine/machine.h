// A whole simulated PC built from a description: bus and processor, the
// 8259A pair, timer channel 2 and port 0x61, the serial ports with their
// cards and plugs, parallel ports and the game port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/bus/bus.h"
#include "sim/bus/irq_line.h"
#include "sim/bus/signal_recorder.h"
#include "sim/devices/serial_port.h"
#include "sim/machine/machine_description.h"

namespace zeltra::sim {

// The IRQ lines of the PC/AT's two 8259As.
inline constexpr uint8_t kIrqLines = 16;

// The name traces give the serial port at this index of the description:
// "COM1" for the first.
std::string serialPortName(size_t index);

// The line an ISA card jumpered to `jumper` drives: the same, but for IRQ 2,
// whose bus pin an AT wires to the slave's input 1, IRQ 9. 0 and numbers past
// the last line reach no line and come back unchanged.
uint8_t busLineOfJumper(uint8_t jumper);

class Machine {
 public:
  // `recorder` (may be null) sees every port access and wire change.
  explicit Machine(const MachineDescription& description, SignalRecorder* recorder = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The I/O ports and interrupt flag, for the diagnostic.
  PortIo& io();
  Bus& bus();
  Scheduler& scheduler();
  Time now() const;
  const MachineDescription& description() const;

  // State for checks after a run. Serial ports are indexed as listed in the
  // description.
  UartState uart(size_t index) const;
  uint8_t masterMask() const;
  uint8_t slaveMask() const;
  uint8_t systemControl() const;  // what a read of port 0x61 returns now
  bool interruptsEnabled() const;
  // Interrupts the system's handler took on an IRQ line (acknowledge, EOI).
  uint64_t serviced(uint8_t irq) const;
  // The request and in-service registers, slave in the high byte, as they
  // stand (no bus cycle, no OCW3 needed).
  uint16_t requests() const;
  uint16_t inService() const;
  // An ISA IRQ line, for tests that drive it or watch it.
  IrqLine& irqLine(uint8_t irq);
  // A serial port as listed in the description.
  SerialPort& serialPort(size_t index);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zeltra::sim
