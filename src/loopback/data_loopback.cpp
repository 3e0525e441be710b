#include "loopback/data_loopback.h"

#include "hw/interval_timer.h"
#include "hw/uart_registers.h"
#include "loopback/timed_wait.h"
#include "uart/uart_presence.h"

namespace zeltra {

namespace {

// DTR and RTS asserted; OUT1, OUT2 and LOOP off: the byte has to travel out
// on TXD and back on RXD through the plug.
constexpr uint8_t kMcrPlugTest = MCR_DTR | MCR_RTS;
constexpr uint8_t kTestByte = 0x00;
// Divisors 1, 2, 4, ..., 64: 115,200 down to 1,800 baud.
constexpr uint8_t kSweepSteps = 7;

// Sends the test byte and times its echo, uninterrupted from the THR write to
// the end of the wait. A reading with DR and an error bit does not end the
// wait. Reading LSR clears OE, PE, FE and BI, so the next reading shows DR
// alone for that same character: the error is remembered in `damaged`, or a
// byte received damaged (a break, a frame the cable spoiled) would pass on
// that turn.
WaitResult sendAndWaitForEcho(PortIo& io, uint16_t base, bool& damaged) {
  const UninterruptedSection section(io);
  io.outByte(base + THR, kTestByte);
  startIntervalTimer(io);
  return waitFor(io, base + LSR, kDataTimeoutTicks, [&damaged](uint8_t lsr) {
    uint8_t receive = lsr & LSR_RECEIVE_MASK;
    if (receive == LSR_DR)
      return true;
    if ((receive & LSR_DR) != 0)
      damaged = true;
    return false;
  });
}

}  // namespace

void emptyReceiver(PortIo& io, uint16_t base) {
  // Each LSR read also clears the error bits a stale character left.
  for (uint8_t k = 0; k < kReceiverDrainReads; ++k) {
    if ((io.inByte(base + LSR) & LSR_DR) == 0)
      return;
    io.inByte(base + RBR);
  }
}

bool echoTestByte(PortIo& io, uint16_t base, uint16_t divisor) {
  writeDivisor(io, base, divisor);
  emptyReceiver(io, base);
  bool damaged = false;
  WaitResult wait = sendAndWaitForEcho(io, base, damaged);
  // The tick count alone decides a late byte: too late even if DR showed.
  if (wait.timedOut)
    return false;
  // Read the byte even when it came damaged, so that it cannot linger into
  // the next step.
  uint8_t received = io.inByte(base + RBR);
  return !damaged && received == kTestByte;
}

void testDataLoopback(PortIo& io, PortTable& table, PortIndex i) {
  PortState& port = table.ports[i];
  io.outByte(port.base + MCR, kMcrPlugTest);
  if (!echoTestByte(io, port.base, kPretestDivisor))
    return;
  for (uint8_t k = 0; k < kSweepSteps; ++k) {
    uint16_t divisor = static_cast<uint16_t>(1u << k);
    if (echoTestByte(io, port.base, divisor)) {
      port.loopbackDivisor = divisor;
      return;
    }
  }
}

}  // namespace zeltra
