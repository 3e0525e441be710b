#include "sim/bus/bus.h"

#include <new>

namespace zeltra::sim {

namespace {

constexpr size_t kPorts = 0x10000;

}  // namespace

Bus::Bus(Scheduler& scheduler, Time busTime, uint8_t floating)
    : scheduler_(scheduler),
      busTime_(busTime),
      floating_(floating),
      devices_(static_cast<Device**>(std::calloc(kPorts, sizeof(Device*)))) {
  if (!devices_)
    throw std::bad_alloc();
}

void Bus::map(uint16_t first, uint16_t last, Device* device) {
  for (uint32_t port = first; port <= last; ++port)
    devices_[port] = device;
}

uint8_t Bus::inByte(uint16_t port) {
  Device* device = devices_[port];
  uint8_t value = device != nullptr ? device->read(port) : floating_;
  if (recorder_ != nullptr) [[unlikely]]
    record(false, port, value);
  endCycle();
  return value;
}

void Bus::outByte(uint16_t port, uint8_t value) {
  if (recorder_ != nullptr) [[unlikely]]
    record(true, port, value);
  Device* device = devices_[port];
  if (device != nullptr)
    device->write(port, value);
  endCycle();
}

void Bus::record(bool write, uint16_t port, uint8_t value) {
  recorder_->portAccess(scheduler_.now(), write, port, value);
}

void Bus::disableInterrupts() {
  if (interruptsEnabled_ && recorder_ != nullptr) {
    recorder_->change(interruptFlagSignal_, scheduler_.now(), false);
  }
  interruptsEnabled_ = false;
}

void Bus::enableInterrupts() {
  bool wasEnabled = interruptsEnabled_;
  interruptsEnabled_ = true;
  if (!wasEnabled) {
    if (recorder_ != nullptr)
      recorder_->change(interruptFlagSignal_, scheduler_.now(), true);
    if (onEnable_)
      onEnable_();
  }
}

void Bus::setRecorder(SignalRecorder* recorder) {
  recorder_ = recorder;
  if (recorder_ != nullptr)
    interruptFlagSignal_ = recorder_->declare("cpu", "IF", interruptsEnabled_);
}

}  // namespace zeltra::sim
