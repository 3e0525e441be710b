// The two 8259A programmable interrupt controllers of the PC/AT: their ports,
// the command words written to them with every field, and the masks the
// diagnostic writes. The diagnostic and the simulated controllers both use
// these.
#pragma once

#include <stdint.h>

namespace zeltra {

// ---- Ports ----------------------------------------------------------------

// Master 8259A: IRQ 0-7. The command port reads back IRR or ISR as OCW3 selected.
inline constexpr uint16_t kPicMasterCommand = 0x20;  // In/Out: A0 = 0
inline constexpr uint16_t kPicMasterMask = 0x21;     // In/Out: A0 = 1, IMR (1 masks the line)
// Slave 8259A: IRQ 8-15, cascaded on the master's IRQ 2.
inline constexpr uint16_t kPicSlaveCommand = 0xA0;
inline constexpr uint16_t kPicSlaveMask = 0xA1;
// The address bit A0: set for the mask (data) port, clear for the command port.
inline constexpr uint16_t kPicA0 = kPicMasterMask - kPicMasterCommand;

// ---- Cascade wiring of the AT ---------------------------------------------

inline constexpr uint8_t kCascadeIrq = 2;     // master input the slave's INT drives
inline constexpr uint8_t kSlaveFirstIrq = 8;  // the slave's IR0 is IRQ 8
// ICW3 as the BIOS writes it: the master's bit per slave input, the slave's identity.
inline constexpr uint8_t kIcw3MasterCascade = 1u << kCascadeIrq;
inline constexpr uint8_t kIcw3SlaveIdentity = kCascadeIrq;

// ---- Command port writes --------------------------------------------------
// Bit 4 set: ICW1. Bits 4-3 = 00: OCW2. Bits 4-3 = 01: OCW3.

inline constexpr uint8_t kCommandSelectMask = 0x18;  // bits 4-3 tell OCW2 from OCW3

inline constexpr uint8_t kIcw1 = 0x10;                // Out: starts initialization
inline constexpr uint8_t kIcw1NeedIcw4 = 0x01;        //   an ICW4 follows
inline constexpr uint8_t kIcw1Single = 0x02;          //   no slave: no ICW3
inline constexpr uint8_t kIcw1LevelTriggered = 0x08;  //   level- instead of edge-triggered

inline constexpr uint8_t kOcw2 = 0x00;                // Out: end of interrupt and priority
inline constexpr uint8_t kOcw2LevelMask = 0x07;       //   bits 2-0: the level a command names
inline constexpr uint8_t kOcw2CommandMask = 0xE0;     //   bits 7-5: the command
inline constexpr uint8_t kOcw2Eoi = 0x20;             //     end of interrupt
inline constexpr uint8_t kOcw2Specific = 0x40;        //     of the named level, not the highest
inline constexpr uint8_t kOcw2Rotate = 0x80;          //     and make it the lowest priority
inline constexpr uint8_t kNonSpecificEoi = kOcw2Eoi;  // 0x20
inline constexpr uint8_t kOcw2RotateInAutoEoiSet = kOcw2Rotate;           // 0x80
inline constexpr uint8_t kOcw2RotateInAutoEoiClear = 0x00;                // 0x00
inline constexpr uint8_t kOcw2SetPriority = kOcw2Rotate | kOcw2Specific;  // 0xC0
inline constexpr uint8_t kOcw2NoOperation = kOcw2Specific;                // 0x40

inline constexpr uint8_t kOcw3 = 0x08;                   // Out: read select, poll, special mask
inline constexpr uint8_t kOcw3ReadIsrSelect = 0x01;      //   RIS: with RR, ISR instead of IRR
inline constexpr uint8_t kOcw3ReadRegister = 0x02;       //   RR: bit 0 selects IRR/ISR
inline constexpr uint8_t kOcw3Poll = 0x04;               //   the next read is a poll
inline constexpr uint8_t kOcw3SpecialMask = 0x20;        //   SMM, taken when ESMM is set
inline constexpr uint8_t kOcw3SpecialMaskEnable = 0x40;  //   ESMM
inline constexpr uint8_t kOcw3ReadIrr = kOcw3 | kOcw3ReadRegister;                       // 0x0A
inline constexpr uint8_t kOcw3ReadIsr = kOcw3 | kOcw3ReadRegister | kOcw3ReadIsrSelect;  // 0x0B

// ---- Mask port writes during initialization -------------------------------

inline constexpr uint8_t kIcw4AutoEoi = 0x02;  // ICW4 AEOI: automatic end of interrupt

// ---- Command port read after a poll command -------------------------------

inline constexpr uint8_t kPollInterrupt = 0x80;  // a request was pending; bits 2-0 its level
// The level an acknowledge answers with when the request has gone away.
inline constexpr uint8_t kSpuriousLevel = 7;

// ---- Masks the diagnostic writes ------------------------------------------

// Written by the final sequence: first IRQ 5 and 7 masked, then IRQ 3, 4, 5
// and 7 masked, the state a PC BIOS leaves for lines it serves itself.
inline constexpr uint8_t kFinalMasterMaskOpen = 0xA0;
inline constexpr uint8_t kFinalMasterMask = 0xB8;

}  // namespace zeltra
