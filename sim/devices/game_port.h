// The PC game adapter at 0x201: four one-shots (a 558 quad timer), one per
// axis, whose timing resistor is the joystick's potentiometer, and four
// buttons. A write to the port fires every one-shot that is not already
// running; a read returns the one-shot outputs in bits 0-3 (1 while timing)
// and the buttons in bits 4-7 (1 while released). An axis with no stick on
// it has no resistor: its one-shot, once fired, never times out.
#pragma once

#include <cstdint>

#include "sim/bus/bus.h"
#include "sim/bus/device.h"
#include "sim/bus/scheduler.h"

namespace zeltra::sim {

inline constexpr int kGameAxes = 4;

// What a machine description says about the game adapter.
struct GamePortConfig {
  bool joystick = true;  // a stick attached; without one the axis bits never time out
  // Time each axis one-shot stays high after the write (stick position), X1 Y1 X2 Y2;
  // 0 for an axis with nothing on it, whose one-shot never times out.
  Time axisTime[kGameAxes] = {500 * kMicrosecond, 500 * kMicrosecond, 500 * kMicrosecond,
                              500 * kMicrosecond};
  uint8_t buttonsPressed = 0;  // bit n: button n held down
};

class GamePort : public Device {
 public:
  // Claims 0x201.
  GamePort(Bus& bus, const GamePortConfig& config);

  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // What a read returns now, without a bus cycle.
  uint8_t value() const;

 private:
  Scheduler& scheduler_;
  uint8_t buttonBits_;
  Time axisTime_[kGameAxes];  // kNever: no resistor
  // When each one-shot ends; at power-on they are all idle (output low).
  Time endsAt_[kGameAxes] = {0, 0, 0, 0};
};

}  // namespace zeltra::sim
