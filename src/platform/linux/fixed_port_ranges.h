// The port ranges that are never a serial port's on a PC, whatever
// /proc/ioports says. A driver claims a range only once it is loaded: with
// no VGA driver, no IDE driver and no ISA PnP, these ports still decode to
// the chipset's own devices, and a UART probe's writes would reprogram them.
// The core refuses the system board's ports and the PCI configuration ports
// on every platform (hw/reserved_ports.h); these are the rest that every PC
// has. A listed base is refused when any of its eight registers falls in one
// of them, even with --force.
//
// Left out on purpose: the parallel ports at 378-37A and 278-27A, and the
// floppy controller at 3F0-3F7 and 370-377. Not every PC has them; where
// one is present its driver claims it in /proc/ioports, which refuses the
// address already, and where none is, a card may be set to it. LPT3's
// 3BC-3BE lies inside the video range (it was the monochrome adapter's
// printer port), so it is refused with it.
#pragma once

#include <stdint.h>

#include <optional>

#include "hw/reserved_ports.h"
#include "platform/linux/io_port_claims.h"

namespace zeltra::linux_host {

inline constexpr ReservedPortRange kLegacyPortRanges[] = {
    // MDA (3B0-3BB and its printer port 3BC-3BE), VGA (3C0-3CF) and CGA
    // (3D0-3DF): every video adapter still decodes them. A write to the CRTC
    // at 3B4/3D4 or the attribute controller at 3C0 reprograms the display.
    {0x3B0, 0x3DF, "the video adapter (MDA, VGA, CGA)"},
    // The primary IDE channel's command block and its control register
    // (alternate status, device control: a write can reset both drives).
    {0x1F0, 0x1F7, "the primary IDE channel"},
    {0x3F6, 0x3F6, "the primary IDE channel's control register"},
    // The secondary IDE channel, likewise.
    {0x170, 0x177, "the secondary IDE channel"},
    {0x376, 0x376, "the secondary IDE channel's control register"},
    // The edge/level control registers of the two 8259As: a write makes an
    // edge-triggered ISA line level-triggered, or the reverse.
    {0x4D0, 0x4D1, "the interrupt controllers' edge/level control (ELCR)"},
    // The ISA Plug and Play address and write-data ports, write-only: a
    // write starts the isolation sequence of every PnP card. 279 is also
    // LPT2's status register, which the run reads as one of its fixed
    // ports; only a listed base that reaches it is refused.
    {0x279, 0x279, "the ISA Plug and Play address port"},
    {0xA79, 0xA79, "the ISA Plug and Play write-data port"},
};

// The range a UART at `base` would reach into, as a region of its own, or
// nothing when its eight registers are clear of every fixed range. A base
// whose registers would run past FFFF reaches the region from it to FFFF.
std::optional<IoRegion> fixedRegionReachedBy(uint16_t base);

}  // namespace zeltra::linux_host
