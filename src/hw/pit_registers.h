// The 8253/8254 programmable interval timer, its input clock, and the system
// control port 0x61 that gates its channel 2. The diagnostic and the
// simulated timer both use these.
#pragma once

#include <stdint.h>

namespace zeltra {

// ---- Ports ----------------------------------------------------------------

inline constexpr uint16_t kPitChannel0 = 0x40;  // In/Out: count of channel 0
inline constexpr uint16_t kPitChannel1 = 0x41;  // In/Out: count of channel 1
inline constexpr uint16_t kPitChannel2 = 0x42;  // In/Out: count of channel 2
inline constexpr uint16_t kPitControl = 0x43;   // Out: control word; reads nothing

// ---- Control word ---------------------------------------------------------

// Bits 7-6: the channel, or 3 for the read-back command (8254 only).
inline constexpr uint8_t kPitSelectShift = 6;
inline constexpr uint8_t kPitSelectReadBack = 3;
inline constexpr uint8_t kPitSelectChannel2 = 2 << kPitSelectShift;  // 0x80
// Bits 5-4: how the count is accessed; 00 is the counter-latch command.
inline constexpr uint8_t kPitAccessMask = 0x30;
inline constexpr uint8_t kPitAccessShift = 4;
inline constexpr uint8_t kPitAccessLatch = 0x00;
inline constexpr uint8_t kPitAccessLow = 0x10;      // low byte only
inline constexpr uint8_t kPitAccessHigh = 0x20;     // high byte only
inline constexpr uint8_t kPitAccessLowHigh = 0x30;  // low byte, then high byte
// Bits 3-1: the mode; 110 and 111 are modes 2 and 3 again.
inline constexpr uint8_t kPitModeMask = 0x0E;
inline constexpr uint8_t kPitModeShift = 1;
// Bit 0: count in four BCD digits instead of binary.
inline constexpr uint8_t kPitBcd = 0x01;

// The modes, as the number in bits 3-1.
inline constexpr uint8_t kPitModeInterruptOnCount = 0;
inline constexpr uint8_t kPitModeHardwareOneShot = 1;
inline constexpr uint8_t kPitModeRateGenerator = 2;
inline constexpr uint8_t kPitModeSquareWave = 3;
inline constexpr uint8_t kPitModeSoftwareStrobe = 4;
inline constexpr uint8_t kPitModeHardwareStrobe = 5;

// Mode 4 in the control word's bits 3-1.
inline constexpr uint8_t kPitMode4 = kPitModeSoftwareStrobe << kPitModeShift;  // 0x08
// Channel 2, low then high byte, mode 4, binary: 0xB8.
inline constexpr uint8_t kPitChannel2Mode4 = kPitSelectChannel2 | kPitAccessLowHigh | kPitMode4;
// Channel 2 counter-latch command: 0x80.
inline constexpr uint8_t kPitLatchChannel2 = kPitSelectChannel2 | kPitAccessLatch;

// Read-back command (select 3): bit 5 clear latches the counts, bit 4 clear
// the status, of the counters whose bits 3-1 are set.
inline constexpr uint8_t kPitReadBackNoCount = 0x20;
inline constexpr uint8_t kPitReadBackNoStatus = 0x10;
inline constexpr uint8_t kPitReadBackCounter0 = 0x02;  // counter n: this bit shifted left n

// Status byte the read-back command latches: bits 5-0 as in the control word.
inline constexpr uint8_t kPitStatusOutput = 0x80;     // the OUT pin
inline constexpr uint8_t kPitStatusNullCount = 0x40;  // a written count is not yet loaded

// ---- Input clock ----------------------------------------------------------

// The board divides its 14.31818 MHz crystal by 12: 1,193,181.67 Hz. Two
// roundings of that rate are in use, each where its digits decide a result.
//
// kTimerHz, 1,193,180 Hz, is the rate as PC references state it: the report
// converts its tick counts to microseconds with it, and its figures are
// defined by it.
inline constexpr uint32_t kTimerHz = 1193180;
// kPitInputClockHz, 1,193,182 Hz, is the rate rounded to the hertz: the
// simulated timer counts at it, and its exact arithmetic (596,591 pulses in
// 500 ms), and with it every recorded trace, rests on that figure.
//
// The two differ by 1.7 parts per million, under 0.1 us over the longest
// count the report converts (65,535 ticks).
inline constexpr uint64_t kPitInputClockHz = 1193182;

// ---- System control port B ------------------------------------------------

inline constexpr uint16_t kSystemControlPort = 0x61;
inline constexpr uint8_t kSysTimer2Gate = 0x01;       // In/Out: gate of channel 2
inline constexpr uint8_t kSysSpeakerData = 0x02;      // In/Out: speaker data enable
inline constexpr uint8_t kSysParityCheckOff = 0x04;   // In/Out
inline constexpr uint8_t kSysChannelCheckOff = 0x08;  // In/Out
inline constexpr uint8_t kSysRefreshToggle = 0x10;    // In: toggles with memory refresh
inline constexpr uint8_t kSysTimer2Output = 0x20;     // In: output of channel 2
inline constexpr uint8_t kSysChannelCheck = 0x40;     // In: I/O channel check
inline constexpr uint8_t kSysParityCheck = 0x80;      // In: memory parity error
// The bits a program can write; the others are status and ignore writes.
inline constexpr uint8_t kSysWritableBits =
    kSysTimer2Gate | kSysSpeakerData | kSysParityCheckOff | kSysChannelCheckOff;  // 0x0F

}  // namespace zeltra
