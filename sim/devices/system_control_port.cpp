#include "sim/devices/system_control_port.h"

#include "hw/pit_registers.h"

namespace zeltra::sim {

SystemControlPort::SystemControlPort(Bus& bus, Pit8254& pit, uint8_t initial,
                                     SignalRecorder* recorder)
    : scheduler_(bus.scheduler()),
      pit_(pit),
      written_(initial & kSysWritableBits),
      recorder_(recorder) {
  pit_.setGate2(written_ & kSysTimer2Gate);
  if (recorder_ != nullptr) {
    gateSignal_ = recorder_->declare("timer", "GATE2", written_ & kSysTimer2Gate);
    speakerSignal_ = recorder_->declare("timer", "SPKR_DATA", written_ & kSysSpeakerData);
  }
  bus.map(kSystemControlPort, kSystemControlPort, this);
}

uint8_t SystemControlPort::value() const {
  uint8_t value = written_;
  // The refresh request comes from timer channel 1's OUT every 18 pulses
  // (15.08 µs); the bit changes state on each request.
  Tick refreshes = pitTickAt(scheduler_.now()) / kRefreshCount;
  if (refreshes & 1)
    value |= kSysRefreshToggle;
  if (pit_.output2())
    value |= kSysTimer2Output;
  return value;
}

uint8_t SystemControlPort::read(uint16_t) {
  return value();
}

void SystemControlPort::write(uint16_t, uint8_t value) {
  uint8_t changed = static_cast<uint8_t>((written_ ^ value) & kSysWritableBits);
  written_ = value & kSysWritableBits;
  if (changed & kSysTimer2Gate)
    pit_.setGate2(written_ & kSysTimer2Gate);
  if (recorder_ != nullptr) {
    Time now = scheduler_.now();
    if (changed & kSysTimer2Gate)
      recorder_->change(gateSignal_, now, written_ & kSysTimer2Gate);
    if (changed & kSysSpeakerData) {
      recorder_->change(speakerSignal_, now, written_ & kSysSpeakerData);
    }
  }
}

}  // namespace zeltra::sim
