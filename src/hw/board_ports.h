// Fixed I/O addresses of the PC board outside the UARTs, the 8259A pair and
// the interval timer.
#pragma once

#include <stdint.h>

namespace zeltra {

// Written, never read, for a short bus delay; nothing on a PC decodes it.
inline constexpr uint16_t kIoDelayPort = 0xEB;

// Status registers (base + 1) of the three conventional parallel ports.
inline constexpr uint16_t kLpt1Base = 0x378;
inline constexpr uint16_t kLpt2Base = 0x278;
inline constexpr uint16_t kLpt3Base = 0x3BC;
inline constexpr uint16_t kLptStatusOffset = 1;

// Game port: a write fires the axis one-shots, a read returns axes and buttons.
inline constexpr uint16_t kGamePort = 0x201;

}  // namespace zeltra
