// Data loopback through an external plug (TXD to RXD) and the baud sweep.
#pragma once

#include <stdint.h>

#include "base/port_table.h"
#include "hw/port_io.h"
#include "hw/uart_registers.h"

namespace zeltra {

inline constexpr uint16_t kPretestDivisor = 48;  // 2400 baud
// 8.38 ms: more than the longest frame sent, 12 bit times at 1,800 baud (6.67 ms).
inline constexpr uint16_t kDataTimeoutTicks = 10000;
// Enough reads to empty the deepest receive FIFO of the family, a 16750's
// in 64-byte mode, and a bound when DR never clears.
inline constexpr uint8_t kReceiverDrainReads = kDeepestUartFifo;

// Reads RBR while LSR shows a character waiting, at most kReceiverDrainReads
// times, so that a character received before the test (a modem or terminal
// sent it, a driver left it in the FIFO) cannot be taken for the echo.
void emptyReceiver(PortIo& io, uint16_t base);

// Empties the receiver, sends 0x00 at `divisor` and waits, uninterrupted,
// for it to come back; true when it came back as 0x00 within the bound, with
// no receive error.
bool echoTestByte(PortIo& io, uint16_t base, uint16_t divisor);

// Pre-test at 2400 baud, then divisors 1, 2, 4, ..., 64 until one passes.
void testDataLoopback(PortIo& io, PortTable& table, PortIndex i);

}  // namespace zeltra
