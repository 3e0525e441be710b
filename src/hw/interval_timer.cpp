#include "hw/interval_timer.h"

#include "hw/pit_registers.h"

namespace zeltra {

namespace {

// 10^8 hundredths of a microsecond per second over the timer clock, reduced:
// 100,000,000 / 1,193,180 = 5,000,000 / 59,659 = 83 + 48,303 / 59,659.
constexpr uint32_t kHundredthsWhole = 83;
constexpr uint32_t kHundredthsNumerator = 48303;
constexpr uint32_t kHundredthsDenominator = 59659;
static_assert(kHundredthsWhole * kHundredthsDenominator + kHundredthsNumerator == 5000000);
static_assert(kTimerHz == 20 * kHundredthsDenominator);
// The largest product fits in 32 bits.
static_assert(65535ull * kHundredthsNumerator < (1ull << 32));

}  // namespace

void startIntervalTimer(PortIo& io) {
  // Gate low stops channel 2; the speaker data bit goes off with it.
  uint8_t control = io.inByte(kSystemControlPort);
  io.outByte(kSystemControlPort,
             static_cast<uint8_t>(control & ~(kSysTimer2Gate | kSysSpeakerData)));
  // Mode 4, binary, low byte then high byte; a count of 0 stands for 65,536.
  io.outByte(kPitControl, kPitChannel2Mode4);
  io.outByte(kPitChannel2, 0x00);
  io.outByte(kPitChannel2, 0x00);
  // Gate high: channel 2 counts down from here. The speaker stays off.
  control = io.inByte(kSystemControlPort);
  io.outByte(kSystemControlPort, static_cast<uint8_t>(control | kSysTimer2Gate));
}

uint16_t elapsedTicks(PortIo& io) {
  // The latch freezes a copy of the count until both bytes are read.
  io.outByte(kPitControl, kPitLatchChannel2);
  uint8_t low = io.inByte(kPitChannel2);
  uint8_t high = io.inByte(kPitChannel2);
  uint16_t count = static_cast<uint16_t>(high << 8 | low);
  // The channel counts down from 65,536 (0): ticks elapsed = -count mod 2^16.
  return static_cast<uint16_t>(0u - count);
}

HundredthsOfMicrosecond ticksToHundredthsOfMicrosecond(uint16_t ticks) {
  // ticks * 10^8 / kTimerHz hundredths, split so that every product stays
  // within 32 bits; the fraction is rounded to the nearest. The denominator
  // is odd, so a remainder never lies exactly halfway.
  uint32_t product = ticks * kHundredthsNumerator;
  uint32_t quotient = product / kHundredthsDenominator;
  uint32_t remainder = product % kHundredthsDenominator;
  if (2 * remainder > kHundredthsDenominator)
    ++quotient;
  return {ticks * kHundredthsWhole + quotient};
}

}  // namespace zeltra
