// The one data structure of a run: the listed serial ports, what the probes
// found on each, and the shared-IRQ results for every ordered pair.
#pragma once

#include <stdint.h>

namespace zeltra {

inline constexpr uint8_t kMaxPorts = 16;

// Index into the table, 1 to kMaxPorts; 0 is never used. Entry n is COMn.
using PortIndex = uint8_t;

// Base addresses used when the port list yields none, and written to it when
// it is missing or holds nothing at all.
inline constexpr uint16_t kDefaultPorts[5] = {0, 0x03F8, 0x02F8, 0x03E8, 0x02E8};
inline constexpr uint8_t kDefaultPortCount = 4;

// Outcome of raising OUT2 on a row port while probing a column port's IRQ.
enum ShareResult : uint8_t {
  NotTested = 0,
  NonShareable = 1,  // the column port's interrupt no longer showed on any line
  Shareable = 2,     // it still showed on a line
};

// Flags are bytes holding 0 or 1; numbers are unsigned; 0 means none.
struct PortState {
  uint8_t hasFifo;           // working FIFOs (16550A)
  uint8_t irq;               // IRQ line driven, 0 none found
  uint8_t present;           // a UART answered the presence test when probed
  uint16_t base;             // I/O base address from the port list
  uint8_t savedMcr;          // modem control register as found
  uint8_t savedMsr;          // modem status register as found
  uint8_t savedIer;          // interrupt enable register as found
  uint16_t savedDivisor;     // divisor latch as found
  uint16_t loopbackDivisor;  // first divisor 1, 2, ..., 64 that echoed a byte; 0 none
  uint8_t rtsCtsOk;          // CTS followed RTS both ways
  uint8_t dtrDsrOk;          // DSR followed DTR both ways
  uint8_t dtrRiOk;           // RI followed DTR both ways
  uint8_t dtrDcdOk;          // DCD followed DTR both ways
  uint16_t dtrDelayTicks;    // timer ticks until DSR, RI and DCD followed DTR; larger edge
  uint16_t rtsDelayTicks;    // timer ticks until CTS followed RTS; larger edge
};

struct PortTable {
  // [row][column], both PortIndex: row raised OUT2, column was probed.
  // Index 0 is unused so that COMn is entry n.
  ShareResult irqShare[kMaxPorts + 1][kMaxPorts + 1];
  PortState ports[kMaxPorts + 1];
  uint8_t count;  // entries 1 to count are in use
};

// Before the probes: clears loopbackDivisor, irq and present of every listed port and
// rows and columns 1 to count of irqShare; touches nothing else.
void clearResults(PortTable& table);

}  // namespace zeltra
