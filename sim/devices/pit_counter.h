// One counter of the 8254 programmable interval timer, with its count
// register, counting element, output latch, status latch and the low/high
// byte flip-flops. The count is worked out from the clock pulses that have
// passed in virtual time, never stepped pulse by pulse.
#pragma once

#include <cstdint>

#include "hw/pit_registers.h"
#include "sim/devices/pit_clock.h"

namespace zeltra::sim {

// A whole cache line each: the timer finds a counter by its number with a
// shift, and a counter's state is one line.
class alignas(64) PitCounter {
 public:
  // `clockRuns` false: the counter's clock input is dead, so nothing it
  // does that needs a clock pulse (loading, counting) ever happens.
  explicit PitCounter(bool clockRuns = true) : clockRuns_(clockRuns) {}

  // Programs the counter as a BIOS left it: a mode, a count already loaded
  // at time `at`, and the gate level.
  void program(uint8_t mode, uint16_t count, bool gate, Time at);

  // A control word for this counter (select bits already decoded): a
  // counter-latch command when the access bits are 00, else a new mode.
  void control(uint8_t controlWord, Time at) {
    if ((controlWord & kPitAccessMask) == kPitAccessLatch)
      latchCount(at);
    else
      setMode(controlWord, at);
  }
  // Read-back command: latch the count and/or the status.
  void readBack(bool latchCount, bool latchStatus, Time at);

  // A read or write of the counter's port.
  uint8_t read(Time at) {
    if (statusLatched_) {
      statusLatched_ = false;
      return latchedStatus_;
    }
    if (!countLatched_)
      return readLive(at);
    return readByte(latchedCount_);
  }
  void write(uint8_t value, Time at);

  // The GATE input changed (sampled on the next rising clock edge).
  void setGate(bool high, Time at);

  // The OUT pin at time `at`.
  bool output(Time at);
  // The counting element at time `at`, as read through the port (BCD
  // digits in BCD mode), without touching the latch or flip-flops.
  uint16_t count(Time at);

  // The mode last set (0-5) and the GATE input.
  uint8_t mode() const { return mode_; }
  bool gate() const { return gate_; }

 private:
  // Counter-latch command: a second one before the latch is read is ignored.
  void latchCount(Time at) {
    if (countLatched_)
      return;
    Tick k = tickAt(at);
    if ((loadPending_ && k >= loadTick_) || !countsDownPlainly()) {
      latchSettled(k);  // a load to apply first, or a count that takes working out
      return;
    }
    latchedCount_ = static_cast<uint16_t>(loadedCount_ - decrementsAt(k));
    countLatched_ = true;
  }
  // Settles the counter at tick k and latches its count.
  void latchSettled(Tick k);
  // A control word that sets a mode.
  void setMode(uint8_t controlWord, Time at);
  // One byte of `value` as the read flip-flop selects it; a latch is spent
  // once all its bytes are read.
  uint8_t readByte(uint16_t value);
  // A read of the count as it runs, with no latch.
  uint8_t readLive(Time at);

  Tick tickAt(Time t) const { return clockRuns_ ? pitTickAt(t) : 0; }
  // Applies a load whose clock pulse has come by tick `k`.
  void settle(Tick k) {
    if (loadPending_ && k >= loadTick_)
      applyLoad();
  }
  void applyLoad();
  // The tick at `at`, with any load due by then applied.
  Tick settledTickAt(Time at) {
    Tick k = tickAt(at);
    settle(k);
    return k;
  }
  // The element at tick k as read through the port (BCD digits in BCD mode).
  uint16_t countAt(Tick k) const {
    return bcd_ ? bcdCountAt(k) : static_cast<uint16_t>(elementAt(k));
  }
  uint16_t bcdCountAt(Tick k) const;
  // Decrements since the last load, at tick k (k at or after the anchor).
  uint64_t decrementsAt(Tick k) const { return decrements_ + (running_ ? k - anchor_ : 0); }
  // Moves the anchor to tick k, keeping the count as it is there.
  void reanchor(Tick k);
  uint32_t modulus() const { return bcd_ ? 10000 : 65536; }
  // A count register value as a number of pulses: 0 stands for the modulus.
  uint32_t effective(uint16_t raw) const;
  // Binary value of the counting element. Modes 0, 1, 4 and 5 in binary just
  // count down through 16 bits: no division on the timer's hot path.
  uint32_t elementAt(Tick k) const {
    if (countsDownPlainly())
      return static_cast<uint32_t>((loadedCount_ - decrementsAt(k)) & 0xFFFF);
    return slowElementAt(k);
  }
  uint32_t slowElementAt(Tick k) const;  // periodic modes and BCD
  bool countsDownPlainly() const {
    return mode_ != kPitModeRateGenerator && mode_ != kPitModeSquareWave && !bcd_;
  }
  bool outputAt(Tick k) const;
  uint8_t status(Tick k) const;
  // The count register's next clock pulse loads the counting element.
  void scheduleLoad(Tick k) {
    loadPending_ = true;
    loadTick_ = k;
  }

  bool clockRuns_;
  uint8_t mode_ = 0;
  uint8_t access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool bcd_ = false;
  bool gate_ = false;

  uint16_t countRegister_ = 0;
  bool writeHighNext_ = false;
  uint8_t writtenLow_ = 0;
  bool readHighNext_ = false;
  bool countLatched_ = false;
  uint16_t latchedCount_ = 0;
  bool statusLatched_ = false;
  uint8_t latchedStatus_ = 0;
  bool nullCount_ = true;

  // The counting element as decrements of a loaded count since `anchor_`.
  bool loaded_ = false;     // a count has reached the element since the mode was set
  bool triggered_ = false;  // modes 1 and 5: a gate edge has started the count
  uint32_t loadedCount_ = 65536;
  uint64_t decrements_ = 0;  // since the load, at the anchor
  Tick anchor_ = 0;
  bool running_ = false;
  bool loadPending_ = false;
  Tick loadTick_ = 0;
};

}  // namespace zeltra::sim
