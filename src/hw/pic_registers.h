// The two 8259A programmable interrupt controllers of the PC/AT: ports,
// command words and the masks the diagnostic writes.
#pragma once

#include <stdint.h>

namespace zeltra {

// Master 8259A: IRQ 0-7. The command port reads back IRR or ISR as OCW3 selected.
inline constexpr uint16_t kPicMasterCommand = 0x20;
inline constexpr uint16_t kPicMasterMask = 0x21;  // IMR: a 1 bit masks the line
// Slave 8259A: IRQ 8-15, cascaded on the master's IRQ 2.
inline constexpr uint16_t kPicSlaveCommand = 0xA0;
inline constexpr uint16_t kPicSlaveMask = 0xA1;

// Command-port writes. Bit 4 set: ICW1. Bits 4-3 = 00: OCW2. Bits 4-3 = 01: OCW3.
inline constexpr uint8_t kIcw1 = 0x10;
inline constexpr uint8_t kIcw1NeedIcw4 = 0x01;
inline constexpr uint8_t kIcw1Single = 0x02;
inline constexpr uint8_t kIcw1LevelTriggered = 0x08;
inline constexpr uint8_t kOcw3 = 0x08;
inline constexpr uint8_t kOcw3ReadRegister = 0x02;  // RR: bit 0 then selects IRR/ISR
inline constexpr uint8_t kOcw3ReadIsrSelect = 0x01;
inline constexpr uint8_t kOcw3Poll = 0x04;
inline constexpr uint8_t kOcw3ReadIrr = kOcw3 | kOcw3ReadRegister;                       // 0x0A
inline constexpr uint8_t kOcw3ReadIsr = kOcw3 | kOcw3ReadRegister | kOcw3ReadIsrSelect;  // 0x0B
inline constexpr uint8_t kOcw2Eoi = 0x20;
inline constexpr uint8_t kOcw2Specific = 0x40;
inline constexpr uint8_t kOcw2Rotate = 0x80;
inline constexpr uint8_t kNonSpecificEoi = kOcw2Eoi;  // 0x20

inline constexpr uint8_t kCascadeIrq = 2;  // master input the slave drives

// Masks written by the final sequence: first IRQ 5 and 7 masked, then IRQ 3,
// 4, 5 and 7 masked, the state a PC BIOS leaves for lines it serves itself.
inline constexpr uint8_t kFinalMasterMaskOpen = 0xA0;
inline constexpr uint8_t kFinalMasterMask = 0xB8;

}  // namespace zeltra
