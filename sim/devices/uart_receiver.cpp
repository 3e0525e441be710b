// The UART's receiver: start-bit detection on SIN, sampling in the middle of
// each bit, and the receive buffer or FIFO with its error flags, overrun and
// (16550A) character time-out.
//
// After the data sheets: a falling edge starts a start bit, which is checked
// again half a bit (8 BAUDOUT cycles) later and dropped as noise if the line
// is marking again; each following bit is sampled 16 cycles after the one
// before; only the first stop bit is checked. A break (the line spacing for a
// whole frame) loads one zero character with BI and FE, and the receiver waits
// for the line to mark again. After a framing error with the line still
// spacing, the receiver takes the bad stop bit for the next start bit.
// Departure: the chip finds the edge on its next 16x clock, up to one cycle
// late; the model samples from the edge itself.
#include "hw/uart_registers.h"
#include "sim/devices/uart.h"
#include "sim/devices/uart_clock.h"
#include "sim/devices/uart_frame.h"

namespace zeltra::sim {

namespace {

constexpr uint8_t kCharacterTimeouts = 4;  // character times without FIFO activity

}  // namespace

void Uart::receiverInputChanged() {
  if (rxPhase_ == ReceiverPhase::Idle && !receiverInput_) {
    detectStart(scheduler_.now());
  } else if (rxPhase_ == ReceiverPhase::WaitMark && receiverInput_) {
    rxPhase_ = ReceiverPhase::Idle;
  }
}

void Uart::detectStart(Time edgeAt) {
  beginFrame(edgeAt);
  rxPhase_ = ReceiverPhase::StartCheck;
  scheduler_.schedule(edgeAt + baudoutTime(kHalfBit, rxDivisor_), [this] { sample(); });
}

void Uart::beginFrame(Time edgeAt) {
  rxEdgeAt_ = edgeAt;
  rxDivisor_ = effectiveDivisor(divisor_);
  rxLcr_ = lcr_;
  rxFromLine_ = !(mcr_ & MCR_LOOP);
  rxIndex_ = 0;
  rxData_ = 0;
  rxParity_ = false;
  rxAllSpace_ = true;
}

void Uart::scheduleSample() {
  // Bit cell n (the start bit is cell 0) is sampled at its middle.
  uint64_t cycles = kHalfBit + uint64_t{rxIndex_ + 1u} * kUartClocksPerBit;
  scheduler_.schedule(rxEdgeAt_ + baudoutTime(cycles, rxDivisor_), [this] { sample(); });
}

void Uart::sample() {
  bool level = receiverInput_;
  if (rxPhase_ == ReceiverPhase::StartCheck) {
    if (level) {
      rxPhase_ = ReceiverPhase::Idle;  // a glitch, not a start bit
      return;
    }
    rxPhase_ = ReceiverPhase::Bits;
    scheduleSample();
    return;
  }
  uint8_t bits = dataBits(rxLcr_);
  bool parity = rxLcr_ & LCR_PARITY_ENABLE;
  if (level)
    rxAllSpace_ = false;
  if (rxIndex_ < bits) {
    if (rxFromLine_ && ((lineDamage_ >> rxIndex_) & 1))
      level = !level;
    if (level)
      rxData_ |= static_cast<uint8_t>(1u << rxIndex_);
  } else if (parity && rxIndex_ == bits) {
    rxParity_ = level;
  } else {
    completeCharacter(level);
    return;
  }
  ++rxIndex_;
  scheduleSample();
}

void Uart::completeCharacter(bool stopBit) {
  uint8_t bits = dataBits(rxLcr_);
  uint8_t errors = 0;
  uint8_t data = rxData_;
  if ((rxLcr_ & LCR_PARITY_ENABLE) && rxParity_ != parityBit(rxLcr_, data, bits)) {
    errors |= LSR_PE;
  }
  if (!stopBit)
    errors |= LSR_FE;
  if (rxAllSpace_) {
    errors |= LSR_BI;
    data = 0;
  }
  deliver(data, errors);
  if (errors & LSR_BI) {
    rxPhase_ = receiverInput_ ? ReceiverPhase::Idle : ReceiverPhase::WaitMark;
  } else if (!stopBit) {
    // Resynchronise on the spacing stop bit as if it were the next start bit.
    beginFrame(scheduler_.now() - baudoutTime(kHalfBit, effectiveDivisor(divisor_)));
    rxPhase_ = ReceiverPhase::Bits;
    scheduleSample();
  } else {
    rxPhase_ = ReceiverPhase::Idle;
  }
}

void Uart::deliver(uint8_t data, uint8_t errors) {
  data &= static_cast<uint8_t>((1u << dataBits(rxLcr_)) - 1);
  ReceivedChar received{data, errors};
  if (fifoMode_) {
    if (rx_.size() == fifoCapacity()) {
      // The FIFO is full: the new character stays in the shift register and
      // is overwritten by the next.
      lsrErrors_ |= LSR_OE;
    } else {
      bool wasEmpty = rx_.empty();
      rx_.push(received);
      if (errors != 0)
        ++rxErrorEntries_;
      if (wasEmpty)
        lsrErrors_ |= errors;  // errors show when their character is at the top
      if (!timeoutPending_)
        restartTimeout();
    }
  } else {
    if (!rx_.empty()) {
      lsrErrors_ |= LSR_OE;  // the unread character in RBR is lost
      rx_.front() = received;
    } else {
      rx_.push(received);
    }
    lsrErrors_ |= errors;
  }
  update();
}

void Uart::receiveAsFound(const std::vector<uint8_t>& characters) {
  rxLcr_ = lcr_;
  for (uint8_t character : characters)
    deliver(character, 0);
}

void Uart::takeFromFifo() {
  ReceivedChar taken = rx_.pop();
  rbrLast_ = taken.data;
  if (!fifoMode_)
    return;
  if (taken.errors != 0)
    --rxErrorEntries_;
  if (!rx_.empty())
    lsrErrors_ |= rx_.front().errors;
  // Reading a character clears a time-out interrupt and restarts the timer.
  timeoutPending_ = false;
  if (rx_.empty()) {
    stopTimeout();
  } else {
    restartTimeout();
  }
}

Time Uart::characterTime() const {
  uint32_t bits = 1u + dataBits(lcr_) + ((lcr_ & LCR_PARITY_ENABLE) ? 1u : 0u) +
                  ((lcr_ & LCR_STOP_BITS) ? 2u : 1u);
  return baudoutTime(uint64_t{bits} * kUartClocksPerBit, effectiveDivisor(divisor_));
}

void Uart::restartTimeout() {
  timeoutArmed_ = true;
  timeoutDeadline_ = scheduler_.now() + kCharacterTimeouts * characterTime();
  // One pending event is enough while the deadline only moves later: when
  // it fires early it schedules itself again for the deadline.
  if (timeoutEventAt_ == kNever || timeoutEventAt_ > timeoutDeadline_) {
    Time at = timeoutDeadline_;
    timeoutEventAt_ = at;
    scheduler_.schedule(at, [this, at] { timeoutEvent(at); });
  }
}

void Uart::stopTimeout() {
  timeoutArmed_ = false;
}

void Uart::timeoutEvent(Time scheduledAt) {
  if (scheduledAt == timeoutEventAt_)
    timeoutEventAt_ = kNever;
  if (!timeoutArmed_ || !fifoMode_ || rx_.empty())
    return;
  if (scheduler_.now() >= timeoutDeadline_) {
    timeoutArmed_ = false;
    timeoutPending_ = true;
    update();
  } else if (timeoutEventAt_ == kNever || timeoutEventAt_ > timeoutDeadline_) {
    Time at = timeoutDeadline_;
    timeoutEventAt_ = at;
    scheduler_.schedule(at, [this, at] { timeoutEvent(at); });
  }
}

}  // namespace zeltra::sim
