// The 8253/8254 programmable interval timer and the system control port 0x61
// that gates its channel 2.
#pragma once

#include <stdint.h>

namespace zeltra {

inline constexpr uint16_t kPitChannel0 = 0x40;
inline constexpr uint16_t kPitChannel1 = 0x41;
inline constexpr uint16_t kPitChannel2 = 0x42;  // In/Out: count of channel 2
inline constexpr uint16_t kPitControl = 0x43;   // Out: mode and command register

// Control word fields.
inline constexpr uint8_t kPitSelectShift = 6;          // bits 7-6: channel (3 = read-back)
inline constexpr uint8_t kPitSelectChannel2 = 0x80;
inline constexpr uint8_t kPitAccessMask = 0x30;        // bits 5-4
inline constexpr uint8_t kPitAccessLatch = 0x00;       // counter-latch command
inline constexpr uint8_t kPitAccessLow = 0x10;
inline constexpr uint8_t kPitAccessHigh = 0x20;
inline constexpr uint8_t kPitAccessLowHigh = 0x30;
inline constexpr uint8_t kPitModeMask = 0x0E;          // bits 3-1
inline constexpr uint8_t kPitModeShift = 1;
inline constexpr uint8_t kPitMode4 = 0x08;             // software-triggered strobe
inline constexpr uint8_t kPitBcd = 0x01;

// Channel 2, low then high byte, mode 4, binary: 0xB8.
inline constexpr uint8_t kPitChannel2Mode4 = kPitSelectChannel2 | kPitAccessLowHigh | kPitMode4;
// Channel 2 counter-latch command: 0x80.
inline constexpr uint8_t kPitLatchChannel2 = kPitSelectChannel2 | kPitAccessLatch;

// The timer's input clock.
inline constexpr uint32_t kTimerHz = 1193180;

// System control port B.
inline constexpr uint16_t kSystemControlPort = 0x61;
inline constexpr uint8_t kSysTimer2Gate = 0x01;       // In/Out: gate of channel 2
inline constexpr uint8_t kSysSpeakerData = 0x02;      // In/Out: speaker data enable
inline constexpr uint8_t kSysParityCheckOff = 0x04;   // In/Out
inline constexpr uint8_t kSysChannelCheckOff = 0x08;  // In/Out
inline constexpr uint8_t kSysRefreshToggle = 0x10;    // In: toggles with memory refresh
inline constexpr uint8_t kSysTimer2Output = 0x20;     // In: output of channel 2
inline constexpr uint8_t kSysChannelCheck = 0x40;     // In: I/O channel check
inline constexpr uint8_t kSysParityCheck = 0x80;      // In: memory parity error

}  // namespace zeltra
