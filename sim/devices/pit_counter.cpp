#include "sim/devices/pit_counter.h"

#include "hw/pit_registers.h"

namespace zeltra::sim {

namespace {

constexpr uint8_t kAccessLow = kPitAccessLow >> kPitAccessShift;
constexpr uint8_t kAccessHigh = kPitAccessHigh >> kPitAccessShift;
constexpr uint8_t kAccessLowHigh = kPitAccessLowHigh >> kPitAccessShift;

uint16_t toBcd(uint32_t value) {
  return static_cast<uint16_t>((value % 10) | (value / 10 % 10) << 4 | (value / 100 % 10) << 8 |
                               (value / 1000 % 10) << 12);
}

uint32_t fromBcd(uint16_t digits) {
  return (digits & 0xF) + ((digits >> 4) & 0xF) * 10 + ((digits >> 8) & 0xF) * 100 +
         ((digits >> 12) & 0xF) * 1000;
}

bool periodic(uint8_t mode) {
  return mode == kPitModeRateGenerator || mode == kPitModeSquareWave;
}
bool gateTriggered(uint8_t mode) {
  return mode == kPitModeHardwareOneShot || mode == kPitModeHardwareStrobe;
}

}  // namespace

uint32_t PitCounter::effective(uint16_t raw) const {
  uint32_t value = bcd_ ? fromBcd(raw) : raw;
  return value == 0 ? modulus() : value;
}

void PitCounter::program(uint8_t mode, uint16_t count, bool gate, Time at) {
  mode_ = mode;
  access_ = kAccessLowHigh;
  bcd_ = false;
  gate_ = gate;
  countRegister_ = count;
  nullCount_ = false;
  loaded_ = true;
  triggered_ = true;
  loadedCount_ = effective(count);
  decrements_ = 0;
  anchor_ = tickAt(at);
  running_ = gateTriggered(mode) || gate;
  loadPending_ = false;
}

void PitCounter::applyLoad() {
  loadPending_ = false;
  loaded_ = true;
  nullCount_ = false;
  loadedCount_ = effective(countRegister_);
  decrements_ = 0;
  anchor_ = loadTick_;
  if (gateTriggered(mode_)) {
    triggered_ = true;
    running_ = true;  // the gate level does not stop these modes
  } else {
    running_ = gate_;
  }
  // A periodic mode reloads by itself at the end of every period; a count
  // written meanwhile waits for the next of those.
}

void PitCounter::reanchor(Tick k) {
  decrements_ = decrementsAt(k);
  anchor_ = k;
}

uint32_t PitCounter::slowElementAt(Tick k) const {
  uint64_t done = decrementsAt(k);
  uint32_t n = loadedCount_;
  if (mode_ == kPitModeRateGenerator) {
    // n, n-1, ..., 1, then n again on the pulse after 1.
    return n - static_cast<uint32_t>(done % n);
  }
  if (mode_ == kPitModeSquareWave) {
    // Counts by two through each half period. Departure: the chip's odd
    // count sequence (n-1 on one half, n-3 on the other) is shown as the
    // even sequence below it.
    uint32_t even = n < 2 ? 2 : n & ~1u;
    uint32_t half = (n + 1) / 2;
    uint32_t position = static_cast<uint32_t>(done % n);
    uint32_t step = position < half ? position : position - half;
    uint32_t value = even > 2 * step ? even - 2 * step : even;
    return value % modulus();
  }
  uint32_t m = modulus();  // BCD: modes 0, 1, 4, 5 count down through 9999
  return static_cast<uint32_t>((n + m - done % m) % m);
}

bool PitCounter::outputAt(Tick k) const {
  uint64_t done = decrementsAt(k);
  uint32_t n = loadedCount_;
  switch (mode_) {
    case kPitModeInterruptOnCount:
      // Low from the mode being set until the count reaches zero, then high.
      return loaded_ && done >= n;
    case kPitModeHardwareOneShot:
      return !triggered_ || done >= n;
    case kPitModeRateGenerator:
      if (!gate_ || !loaded_)
        return true;
      return done % n != n - 1;
    case kPitModeSquareWave:
      if (!gate_ || !loaded_)
        return true;
      return done % n < (n + 1) / 2;
    case kPitModeSoftwareStrobe:
      // One pulse low when the count reaches zero; the count goes on
      // through 0xFFFF but there is no second strobe. Departure: with the
      // gate closed right at zero the chip still ends the strobe after one
      // pulse; here it lasts until counting resumes.
      return !loaded_ || done != n;
    case kPitModeHardwareStrobe:
      return !triggered_ || done != n;
    default:
      return true;
  }
}

uint8_t PitCounter::status(Tick k) const {
  uint8_t value = static_cast<uint8_t>(access_ << kPitAccessShift | mode_ << kPitModeShift);
  if (bcd_)
    value |= kPitBcd;
  if (outputAt(k))
    value |= kPitStatusOutput;
  if (nullCount_)
    value |= kPitStatusNullCount;
  return value;
}

uint16_t PitCounter::bcdCountAt(Tick k) const {
  return toBcd(elementAt(k));
}

void PitCounter::latchSettled(Tick k) {
  settle(k);
  latchedCount_ = countAt(k);
  countLatched_ = true;
}

void PitCounter::setMode(uint8_t controlWord, Time at) {
  Tick k = settledTickAt(at);
  uint8_t access = static_cast<uint8_t>((controlWord & kPitAccessMask) >> kPitAccessShift);
  // The element keeps the value it has until a count is loaded.
  uint32_t element = elementAt(k);
  access_ = access;
  mode_ = static_cast<uint8_t>((controlWord & kPitModeMask) >> kPitModeShift);
  if (mode_ > kPitModeHardwareStrobe)
    mode_ &= kPitModeSquareWave;  // 110 and 111 are modes 2 and 3
  bcd_ = controlWord & kPitBcd;
  // A new mode: the element waits for a count, the flip-flops and latches
  // start over, OUT takes the mode's initial level.
  loaded_ = false;
  triggered_ = false;
  loadPending_ = false;
  running_ = false;
  loadedCount_ = element == 0 ? modulus() : element;
  decrements_ = element == 0 ? loadedCount_ : 0;
  anchor_ = k;
  nullCount_ = true;
  writeHighNext_ = false;
  readHighNext_ = false;
  countLatched_ = false;
  statusLatched_ = false;
}

void PitCounter::readBack(bool latchCount, bool latchStatus, Time at) {
  Tick k = tickAt(at);
  settle(k);
  if (latchStatus && !statusLatched_) {
    latchedStatus_ = status(k);
    statusLatched_ = true;
  }
  if (latchCount && !countLatched_) {
    latchedCount_ = countAt(k);
    countLatched_ = true;
  }
}

uint8_t PitCounter::readLive(Time at) {
  return readByte(count(at));
}

uint8_t PitCounter::readByte(uint16_t value) {
  uint8_t low = static_cast<uint8_t>(value);
  uint8_t high = static_cast<uint8_t>(value >> 8);
  switch (access_) {
    case kAccessLow:
      countLatched_ = false;
      return low;
    case kAccessHigh:
      countLatched_ = false;
      return high;
    default:
      if (!readHighNext_) {
        readHighNext_ = true;
        return low;
      }
      readHighNext_ = false;
      countLatched_ = false;
      return high;
  }
}

void PitCounter::write(uint8_t value, Time at) {
  Tick k = tickAt(at);
  settle(k);
  switch (access_) {
    case kAccessLow:
      countRegister_ = value;
      break;
    case kAccessHigh:
      countRegister_ = static_cast<uint16_t>(value << 8);
      break;
    default:
      if (!writeHighNext_) {
        writeHighNext_ = true;
        writtenLow_ = value;
        if (mode_ == kPitModeInterruptOnCount) {
          // Mode 0: the first byte stops the count and sets OUT low.
          reanchor(k);
          running_ = false;
          loaded_ = false;
        }
        return;
      }
      writeHighNext_ = false;
      countRegister_ = static_cast<uint16_t>(writtenLow_ | value << 8);
      break;
  }
  nullCount_ = true;
  if (gateTriggered(mode_))
    return;  // waits for a rising gate
  if (periodic(mode_) && loaded_) {
    // Taken at the end of the current period (or at the next gate edge).
    if (running_) {
      uint64_t done = decrementsAt(k);
      scheduleLoad(k + (loadedCount_ - done % loadedCount_));
    }
    return;
  }
  // Modes 0 and 4, and a periodic mode's first count: the count register
  // goes into the element on the next clock pulse.
  scheduleLoad(k + 1);
}

void PitCounter::setGate(bool high, Time at) {
  if (high == gate_)
    return;
  Tick k = tickAt(at);
  settle(k);
  reanchor(k);
  gate_ = high;
  if (gateTriggered(mode_)) {
    if (high)
      scheduleLoad(k + 1);  // the rising edge triggers a load
    return;
  }
  if (periodic(mode_)) {
    if (high) {
      scheduleLoad(k + 1);  // a rising gate restarts the period
    } else {
      running_ = false;
    }
    return;
  }
  // Modes 0 and 4: the gate only enables counting.
  if (loaded_)
    running_ = high;
}

bool PitCounter::output(Time at) {
  Tick k = tickAt(at);
  settle(k);
  return outputAt(k);
}

uint16_t PitCounter::count(Time at) {
  return countAt(settledTickAt(at));
}

}  // namespace zeltra::sim
