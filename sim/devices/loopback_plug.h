// A loopback plug on a serial connector: TXD to RXD, RTS to CTS, and DTR to
// DSR, RI and DCD, each wire with its own propagation delay and faults.
//
// Levels as the UART sees them: a modem line is 1 when active, data is 1 when
// marking. A missing wire leaves its input inactive (modem lines) or marking
// (RXD), as an open RS-232 receiver reads; a stuck wire holds its input at
// `stuckAt` (true: active, or marking for RXD) whatever the output does.
//
// A cable rated below the baud rate in use is modelled as a slow one: the
// data line recovers from spacing to marking late, by just under half a bit
// time at `maxGoodBaud`. At that rate and below, every bit is still sampled
// right; above it the first marking bit after a spacing one is read as
// spacing, so bytes come in with wrong data bits and framing errors, and a
// marking pulse shorter than the recovery time never reaches the receiver.
#pragma once

#include <cstdint>

#include "sim/bus/scheduler.h"
#include "sim/devices/serial_port_config.h"

namespace zeltra::sim {

// The receiving ends of the plug's wires, told when an input changes.
class PlugInputs {
 public:
  virtual ~PlugInputs() = default;

  // RXD changed; true is marking.
  virtual void rxdChanged(bool mark) = 0;

  // CTS, DSR, RI or DCD changed; `active` holds them as MSR bits 4-7.
  virtual void modemInputsChanged(uint8_t active) = 0;
};

class LoopbackPlugModel {
 public:
  // A plug on a port whose outputs (MCR bits DTR and RTS, 1 active) and TXD
  // have stood at these levels long enough for every input to follow.
  LoopbackPlugModel(Scheduler& scheduler, const LoopbackPlug& config, PlugInputs& inputs,
                    uint8_t modemOutputs, bool txd);

  // The port's DTR or RTS output changed (MCR bits, 1 active).
  void modemOutputsChanged(uint8_t active);

  // The port's TXD changed; true is marking.
  void txdChanged(bool mark);

  // Inputs as they stand: MSR bits 4-7, and RXD.
  uint8_t modemInputs() const { return modemInputs_; }
  bool rxd() const { return rxd_; }

 private:
  struct ModemWire {
    const PlugWire* wire;
    uint8_t output;  // MCR bit driving it
    uint8_t input;   // MSR bit it drives
  };

  void setModemInput(uint8_t input, bool active);
  void rxdArrived(bool mark, uint32_t edge);

  Scheduler& scheduler_;
  LoopbackPlug config_;
  PlugInputs& inputs_;
  ModemWire wires_[4];
  uint8_t modemOutputs_;
  uint8_t modemInputs_ = 0;
  bool rxd_ = true;
  Time recovery_ = 0;  // extra delay of a spacing-to-marking edge on the data line

  // The last edge sent down the data line, which a later edge may overtake.
  uint32_t edges_ = 0;
  bool lastEdgePending_ = false;
  bool lastEdgeMark_ = true;
  Time lastEdgeAt_ = 0;
  Scheduler::EventId lastEdgeEvent_ = 0;
};

}  // namespace zeltra::sim
