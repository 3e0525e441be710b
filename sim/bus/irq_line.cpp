#include "sim/bus/irq_line.h"

namespace zeltra::sim {

int IrqLine::attachDriver() {
  drivers_.push_back(Drive::Released);
  return static_cast<int>(drivers_.size()) - 1;
}

void IrqLine::drive(int slot, Drive drive) {
  Drive& current = drivers_.at(static_cast<size_t>(slot));
  if (current == drive)
    return;
  if (current == Drive::Low)
    --lowDrivers_;
  if (current == Drive::High)
    --highDrivers_;
  current = drive;
  if (drive == Drive::Low)
    ++lowDrivers_;
  if (drive == Drive::High)
    ++highDrivers_;
  update();
}

void IrqLine::setIdleLevel(bool idleLevel) {
  idleLevel_ = idleLevel;
  update();
}

void IrqLine::addListener(std::function<void(bool)> listener) {
  listeners_.push_back(std::move(listener));
}

void IrqLine::update() {
  bool level = lowDrivers_ > 0 ? false : highDrivers_ > 0 ? true : idleLevel_;
  if (level == level_)
    return;
  level_ = level;
  for (auto& listener : listeners_)
    listener(level);
}

}  // namespace zeltra::sim
