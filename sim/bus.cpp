#include "bus.h"

namespace zeltra::sim {

Bus::Page Bus::emptyPage_{};

Bus::Bus(Scheduler& scheduler, Time busTime, uint8_t floating)
    : scheduler_(scheduler), busTime_(busTime), floating_(floating) {
  pages_.fill(&emptyPage_);
}

void Bus::map(uint16_t first, uint16_t last, Device* device) {
  for (uint32_t port = first; port <= last; ++port) {
    Page*& page = pages_[port >> kPageBits];
    if (page == &emptyPage_) {
      if (device == nullptr)
        continue;  // already unclaimed
      ownedPages_.push_back(std::make_unique<Page>());
      page = ownedPages_.back().get();
    }
    (*page)[port & (kPagePorts - 1)] = device;
  }
}

uint8_t Bus::inByte(uint16_t port) {
  Device* device = deviceAt(port);
  uint8_t value = device != nullptr ? device->read(port) : floating_;
  if (recorder_ != nullptr) [[unlikely]]
    record(false, port, value);
  endCycle();
  return value;
}

void Bus::outByte(uint16_t port, uint8_t value) {
  if (recorder_ != nullptr) [[unlikely]]
    record(true, port, value);
  Device* device = deviceAt(port);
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
