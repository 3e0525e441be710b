#include "sim/devices/game_port.h"

#include "hw/board_ports.h"

namespace zeltra::sim {

GamePort::GamePort(Bus& bus, const GamePortConfig& config)
    : scheduler_(bus.scheduler()),
      buttonBits_(
          static_cast<uint8_t>(~(config.buttonsPressed << kGameButtonShift) & kGameButtonMask)) {
  for (int axis = 0; axis < kGameAxes; ++axis) {
    // An axis time of 0 marks an axis with nothing on it.
    bool resistor = config.joystick && config.axisTime[axis] != 0;
    axisTime_[axis] = resistor ? config.axisTime[axis] : kNever;
  }
  bus.map(kGamePort, kGamePort, this);
}

uint8_t GamePort::value() const {
  uint8_t value = buttonBits_;
  Time now = scheduler_.now();
  for (int axis = 0; axis < kGameAxes; ++axis) {
    if (now < endsAt_[axis])
      value |= static_cast<uint8_t>(1u << axis);
  }
  return value;
}

uint8_t GamePort::read(uint16_t) {
  return value();
}

void GamePort::write(uint16_t, uint8_t) {
  // The trigger starts a one-shot that is idle; one that is timing goes on
  // (the 558 is not retriggerable).
  Time now = scheduler_.now();
  for (int axis = 0; axis < kGameAxes; ++axis) {
    if (now >= endsAt_[axis]) {
      endsAt_[axis] = axisTime_[axis] == kNever ? kNever : now + axisTime_[axis];
    }
  }
}

}  // namespace zeltra::sim
