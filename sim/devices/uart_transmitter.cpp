// The UART's transmitter: THR (or the transmit FIFO), the transmit shift
// register and SOUT, timed by the baud generator.
//
// Timing, after the 16550 data sheet's transmitter waveforms: the shifter
// runs on a bit clock of 16 BAUDOUT cycles that is free-running from the last
// divisor load. A byte written to an idle transmitter starts its start bit at
// the first bit boundary at least 8 cycles after the write (8 to 24 cycles,
// tIRS). Half a bit into the start bit the byte moves from THR to the shift
// register and THRE comes on (16 to 32 cycles after the write, tSI). TEMT
// comes on when the last stop bit ends with THR empty; a byte waiting in THR
// starts its start bit right after the stop bits.
// Departure: the frame format and divisor are taken once per frame (the
// chip uses LCR and the generator live); a mid-frame change only affects the
// next frame. The 16550A's delay of the THR-empty interrupt after a FIFO that
// never held two bytes is not modelled.
#include "hw/uart_registers.h"
#include "sim/devices/uart.h"
#include "sim/devices/uart_clock.h"
#include "sim/devices/uart_frame.h"

namespace zeltra::sim {

namespace {

// Stop bits in BAUDOUT cycles: one, one and a half with 5-bit words, or two.
uint32_t stopCycles(uint8_t lcr) {
  if (!(lcr & LCR_STOP_BITS))
    return kUartClocksPerBit;
  return dataBits(lcr) == 5 ? kUartClocksPerBit * 3 / 2 : 2 * kUartClocksPerBit;
}

}  // namespace

void Uart::startTransmitter() {
  if (txActive_)
    return;
  txActive_ = true;
  Time now = scheduler_.now();
  Time start = nextBitBoundary(now + baudoutTime(kHalfBit, effectiveDivisor(divisor_)));
  scheduler_.schedule(start, [this] { startFrame(); });
}

Time Uart::nextBitBoundary(Time at) const {
  uint64_t period720 = uint64_t{effectiveDivisor(divisor_)} * kUartClocksPerBit * 390'625;
  uint64_t elapsed720 = (at - baudOrigin_) * 720;
  uint64_t bits = (elapsed720 + period720 - 1) / period720;
  return baudOrigin_ + bits * period720 / 720;
}

void Uart::startFrame() {
  if (tx_.empty()) {
    txActive_ = false;  // a FIFO reset took the byte before its start bit
    return;
  }
  shifting_ = true;
  txFrameStart_ = scheduler_.now();
  txDivisor_ = effectiveDivisor(divisor_);
  setShifterOutput(false);  // start bit
  scheduler_.schedule(txFrameStart_ + baudoutTime(kHalfBit, txDivisor_),
                      [this] { transferToShifter(); });
}

void Uart::transferToShifter() {
  // A FIFO reset since the start bit leaves nothing to send: the shifter
  // sends marking data bits, as an empty register of ones would.
  uint8_t data = tx_.empty() ? 0xFF : tx_.pop();
  uint8_t lcr = lcr_;
  uint8_t bits = dataBits(lcr);
  uint32_t cell = 1;  // bit cells after the start bit
  bool level = false;
  auto send = [&](bool bit) {
    if (bit != level) {
      level = bit;
      scheduler_.schedule(txFrameStart_ + baudoutTime(cell * kUartClocksPerBit, txDivisor_),
                          [this, bit] { setShifterOutput(bit); });
    }
    ++cell;
  };
  for (uint8_t i = 0; i < bits; ++i)
    send((data >> i) & 1);
  if (lcr & LCR_PARITY_ENABLE)
    send(parityBit(lcr, data, bits));
  send(true);  // stop bits
  uint64_t frameCycles = uint64_t{cell - 1} * kUartClocksPerBit + stopCycles(lcr);
  scheduler_.schedule(txFrameStart_ + baudoutTime(frameCycles, txDivisor_), [this] { endFrame(); });
  if (tx_.empty()) {
    transmitterEmptied();
    update();
  }
}

void Uart::endFrame() {
  shifting_ = false;
  if (!tx_.empty()) {
    startFrame();
  } else {
    txActive_ = false;
  }
}

void Uart::setShifterOutput(bool mark) {
  shifterOutput_ = mark;
  update();
}

}  // namespace zeltra::sim
