// Fixed I/O addresses of the PC board outside the UARTs, the 8259A pair and
// the interval timer, with the registers and bits behind them, and the list
// of every fixed port a run touches. The diagnostic and the simulated board
// both use these.
#pragma once

#include <stdint.h>

#include "hw/pic_registers.h"
#include "hw/pit_registers.h"

namespace zeltra {

// A port that nothing decodes reads as the floating ISA bus: no driver holds
// the data lines, and the pull-ups make every bit 1.
inline constexpr uint8_t kFloatingBus = 0xFF;

// ---- Delay port -------------------------------------------------------------

// Out only, for a short bus delay; nothing on a PC takes its value.
inline constexpr uint16_t kIoDelayPort = 0xEB;

// ---- Parallel printer adapters ----------------------------------------------

// Base addresses of the three conventional parallel ports.
inline constexpr uint16_t kLpt1Base = 0x378;
inline constexpr uint16_t kLpt2Base = 0x278;
inline constexpr uint16_t kLpt3Base = 0x3BC;
// An adapter decodes three ports from its base.
inline constexpr uint16_t kLptRegisterCount = 3;

inline constexpr uint16_t kLptDataOffset = 0;  // In/Out: the data latch

inline constexpr uint16_t kLptStatusOffset = 1;      // In: the printer's signals
inline constexpr uint8_t kLptStatusNotBusy = 0x80;   //   BUSY, inverted
inline constexpr uint8_t kLptStatusAck = 0x40;       //   ACK
inline constexpr uint8_t kLptStatusPaperEnd = 0x20;  //   PAPER END
inline constexpr uint8_t kLptStatusSelect = 0x10;    //   SELECT
inline constexpr uint8_t kLptStatusError = 0x08;     //   ERROR (high: no error)
inline constexpr uint8_t kLptStatusUnused = 0x07;    //   not driven: read as 1
// Nothing plugged in: every input pulled high, so BUSY reads as busy (0x7F).
inline constexpr uint8_t kLptStatusNoPrinter = 0x7F;
// A printer on line with paper, not busy (0xDF).
inline constexpr uint8_t kLptStatusPrinterReady =
    kLptStatusNotBusy | kLptStatusAck | kLptStatusSelect | kLptStatusError | kLptStatusUnused;

inline constexpr uint16_t kLptControlOffset = 2;    // In/Out: strobe, feed, init, select
inline constexpr uint8_t kLptControlUnused = 0xE0;  //   bits 5-7 not there: read as 1

// ---- Game adapter -----------------------------------------------------------

// Out: any value fires the four axis one-shots.
// In: bits 0-3 the one-shots (1 while timing), bits 4-7 the buttons (1 released).
inline constexpr uint16_t kGamePort = 0x201;
inline constexpr uint8_t kGameAxisMask = 0x0F;
inline constexpr uint8_t kGameButtonShift = 4;
inline constexpr uint8_t kGameButtonMask = 0xF0;

// ---- Every fixed port a run touches -----------------------------------------

// The ports a run may touch whatever the port list says, ascending: both
// 8259As' command and mask ports (IRQ detection and the end state), timer
// channel 2 and its control port with port 0x61 (the loopback timing), the
// delay port, the three parallel ports' status registers and the game port.
// Besides these a run touches only offsets RBR to MSR of each listed UART.
inline constexpr uint16_t kRunBoardPorts[] = {
    kPicMasterCommand,
    kPicMasterMask,
    kPitChannel2,
    kPitControl,
    kSystemControlPort,
    kPicSlaveCommand,
    kPicSlaveMask,
    kIoDelayPort,
    kGamePort,
    kLpt2Base + kLptStatusOffset,
    kLpt1Base + kLptStatusOffset,
    kLpt3Base + kLptStatusOffset,
};

}  // namespace zeltra
