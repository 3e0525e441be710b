#include "sim/devices/loopback_plug.h"

#include "hw/uart_registers.h"

namespace zeltra::sim {

namespace {

// Just under half a bit time at `baud`, leaving room for rounding of the
// receiver's sampling instants.
constexpr Time kRecoveryMargin = 2;

Time recoveryTime(uint32_t maxGoodBaud) {
  if (maxGoodBaud == 0)
    return 0;
  Time halfBit = kSecond / (2 * uint64_t{maxGoodBaud});
  return halfBit > kRecoveryMargin ? halfBit - kRecoveryMargin : 0;
}

}  // namespace

LoopbackPlugModel::LoopbackPlugModel(Scheduler& scheduler, const LoopbackPlug& config,
                                     PlugInputs& inputs, uint8_t modemOutputs, bool txd)
    : scheduler_(scheduler),
      config_(config),
      inputs_(inputs),
      wires_{{&config_.rtsCts, MCR_RTS, MSR_CTS},
             {&config_.dtrDsr, MCR_DTR, MSR_DSR},
             {&config_.dtrRi, MCR_DTR, MSR_RI},
             {&config_.dtrDcd, MCR_DTR, MSR_DCD}},
      modemOutputs_(modemOutputs),
      recovery_(recoveryTime(config.maxGoodBaud)) {
  for (const ModemWire& w : wires_) {
    bool active = w.wire->connected && w.wire->stuckAt.value_or((modemOutputs & w.output) != 0);
    if (active)
      modemInputs_ |= w.input;
  }
  const PlugWire& data = config_.txdRxd;
  rxd_ = !data.connected || data.stuckAt.value_or(txd);
  lastEdgeMark_ = rxd_;
}

void LoopbackPlugModel::modemOutputsChanged(uint8_t active) {
  uint8_t changed = active ^ modemOutputs_;
  modemOutputs_ = active;
  for (const ModemWire& w : wires_) {
    if (!(changed & w.output) || !w.wire->connected || w.wire->stuckAt)
      continue;
    bool level = active & w.output;
    uint8_t input = w.input;
    scheduler_.schedule(scheduler_.now() + w.wire->delay,
                        [this, input, level] { setModemInput(input, level); });
  }
}

void LoopbackPlugModel::setModemInput(uint8_t input, bool active) {
  uint8_t inputs = active ? (modemInputs_ | input) : (modemInputs_ & ~input);
  if (inputs == modemInputs_)
    return;
  modemInputs_ = inputs;
  inputs_.modemInputsChanged(inputs);
}

void LoopbackPlugModel::txdChanged(bool mark) {
  const PlugWire& data = config_.txdRxd;
  if (!data.connected || data.stuckAt)
    return;
  Time at = scheduler_.now() + data.delay + (mark ? recovery_ : 0);
  if (!mark && lastEdgePending_ && lastEdgeMark_ && lastEdgeAt_ >= at) {
    // The line had not yet recovered to marking when it was driven spacing
    // again: the marking pulse never arrives, and the line stays spacing.
    scheduler_.cancel(lastEdgeEvent_);
    lastEdgePending_ = false;
    lastEdgeMark_ = false;
    return;
  }
  uint32_t edge = ++edges_;
  lastEdgePending_ = true;
  lastEdgeMark_ = mark;
  lastEdgeAt_ = at;
  lastEdgeEvent_ = scheduler_.schedule(at, [this, mark, edge] { rxdArrived(mark, edge); });
}

void LoopbackPlugModel::rxdArrived(bool mark, uint32_t edge) {
  if (edge == edges_)
    lastEdgePending_ = false;
  if (rxd_ == mark)
    return;
  rxd_ = mark;
  inputs_.rxdChanged(mark);
}

}  // namespace zeltra::sim
