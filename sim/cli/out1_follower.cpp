#include "sim/cli/out1_follower.h"

#include "hw/uart_registers.h"
#include "sim/devices/uart.h"

namespace zeltra::sim::cli {

bool Out1Follower::pinLevel(size_t index) const {
  return Uart::modemOutputsFor(machine_->serialPort(index).state().mcr) & MCR_OUT1;
}

void Out1Follower::attach(Machine& machine, const std::vector<Port>& ports) {
  machine_ = &machine;
  for (const Port& port : ports) {
    bool level = pinLevel(port.index);
    uint16_t mcrPort = static_cast<uint16_t>(machine.serialPort(port.index).config().base + MCR);
    followed_.push_back({port.index, mcrPort, svg_.declare(port.name, "OUT1", level), level});
  }
}

void Out1Follower::settle() {
  if (!pending_)
    return;
  Followed& port = followed_[pending_->first];
  bool level = pinLevel(port.index);
  if (level != port.level) {
    port.level = level;
    svg_.change(port.signal, pending_->second, level);
  }
  pending_.reset();
}

void Out1Follower::portAccess(Time at, bool isWrite, uint16_t port, uint8_t) {
  // The previous access, a write to an MCR maybe, has taken effect by now.
  settle();
  if (!isWrite)
    return;
  for (size_t i = 0; i < followed_.size(); ++i) {
    if (followed_[i].mcrPort == port)
      pending_.emplace(i, at);
  }
}

}  // namespace zeltra::sim::cli
