// The UART's register file and interrupt logic, after the 8250, 16450,
// 16550, 16550A and 16750 data sheets. The serial side lives in
// uart_transmitter.cpp and uart_receiver.cpp.
#include "sim/devices/uart.h"

#include "hw/uart_registers.h"
#include "sim/devices/uart_state.h"

namespace zeltra::sim {

namespace {

// In LOOP mode the modem-control outputs feed the modem-status inputs inside
// the chip: RTS to CTS, DTR to DSR, OUT1 to RI, OUT2 to DCD.
uint8_t loopedModemInputs(uint8_t mcr) {
  uint8_t inputs = 0;
  if (mcr & MCR_RTS)
    inputs |= MSR_CTS;
  if (mcr & MCR_DTR)
    inputs |= MSR_DSR;
  if (mcr & MCR_OUT1)
    inputs |= MSR_RI;
  if (mcr & MCR_OUT2)
    inputs |= MSR_DCD;
  return inputs;
}

}  // namespace

Uart::Uart(Scheduler& scheduler, UartModel model, UartOutputs& outputs, uint8_t floatingBus,
           uint8_t modemInputs, bool serialInput)
    : scheduler_(scheduler),
      traits_(uartTraits(model)),
      outputs_(outputs),
      floatingBus_(floatingBus),
      msrInputs_(static_cast<uint8_t>(modemInputs & ~MSR_DELTA_MASK)),
      modemInputPins_(msrInputs_),
      serialInput_(serialInput),
      baudOrigin_(scheduler.now()),
      receiverInput_(serialInput) {}

uint8_t Uart::modemOutputsFor(uint8_t mcr) {
  // LOOP holds the output pins inactive.
  return (mcr & MCR_LOOP) ? 0 : static_cast<uint8_t>(mcr & MCR_OUTPUTS);
}

bool Uart::idleSerialOutputFor(uint8_t lcr, uint8_t mcr) {
  // LOOP sets SOUT marking; otherwise a break holds it spacing.
  return (mcr & MCR_LOOP) || !(lcr & LCR_BREAK);
}

uint8_t Uart::read(uint8_t offset) {
  switch (offset) {
    case RBR:  // DLL while DLAB is set
      return (lcr_ & LCR_DLAB) ? static_cast<uint8_t>(divisor_) : readRbr();
    case IER:  // DLM while DLAB is set
      return (lcr_ & LCR_DLAB) ? static_cast<uint8_t>(divisor_ >> 8) : ier_;
    case IIR:
      return readIir();
    case LCR:
      return lcr_;
    case MCR:
      return mcr_;
    case LSR: {
      uint8_t value = peekLsr();
      // Reading LSR clears OE, PE, FE and BI, and with them the line-status
      // interrupt.
      if (lsrErrors_ != 0) {
        lsrErrors_ = 0;
        update();
      }
      return value;
    }
    case MSR: {
      uint8_t value = peekMsr();
      // Reading MSR clears its delta bits, and with them the modem-status
      // interrupt.
      if (msrDelta_ != 0) {
        msrDelta_ = 0;
        update();
      }
      return value;
    }
    default:
      return peekScr();
  }
}

void Uart::write(uint8_t offset, uint8_t value) {
  switch (offset) {
    case THR:
      if (lcr_ & LCR_DLAB) {
        writeDivisor(static_cast<uint16_t>((divisor_ & 0xFF00) | value));
      } else {
        writeThr(value);
      }
      break;
    case IER:
      if (lcr_ & LCR_DLAB) {
        writeDivisor(static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8)));
      } else {
        writeIer(value);
      }
      break;
    case FCR:
      if (traits_.hasFcr)
        writeFcr(value);
      break;
    case LCR:
      lcr_ = value;
      update();  // the break bit acts on SOUT at once
      break;
    case MCR:
      writeMcr(value);
      break;
    case LSR:
    case MSR:
      // Writable only for the maker's tests; the model ignores such writes.
      break;
    default:
      if (traits_.hasScratch)
        scr_ = value;
      break;
  }
}

void Uart::setModemInputs(uint8_t active) {
  modemInputPins_ = static_cast<uint8_t>(active & ~MSR_DELTA_MASK);
  update();
}

void Uart::setSerialInput(bool mark) {
  if (serialInput_ == mark)
    return;
  serialInput_ = mark;
  update();
}

void Uart::fillState(UartState& state) const {
  state.divisor = divisor_;
  state.ier = ier_;
  state.lcr = lcr_;
  state.mcr = mcr_;
  state.fcr = traits_.hasFcr ? fcr_ : 0;
  state.fifoEnabled = fifoEnabled_;
  state.lsr = peekLsr();
  state.msr = peekMsr();
  state.scr = peekScr();
  state.intr = intr_;
}

uint8_t Uart::readRbr() {
  if (rx_.empty())
    return rbrLast_;
  takeFromFifo();
  update();
  return rbrLast_;
}

uint8_t Uart::readIir() {
  uint8_t value = peekIir();
  // Reading IIR while THR empty is the reported source clears that source.
  if ((value & (IIR_NO_INT | IIR_ID_MASK)) == IIR_ID_THRE) {
    threPending_ = false;
    update();
  }
  return value;
}

uint8_t Uart::peekLsr() const {
  uint8_t value = lsrErrors_;
  if (!rx_.empty())
    value |= LSR_DR;
  if (tx_.empty())
    value |= shifting_ ? LSR_THRE : LSR_THRE | LSR_TEMT;
  // Departure: the chip clears bit 7 on an LSR read unless later errors sit
  // in the FIFO; the model shows it while any character with an error is in it.
  if (fifoMode_ && rxErrorEntries_ != 0)
    value |= LSR_RX_FIFO_ERROR;
  return value;
}

uint8_t Uart::peekScr() const {
  // Without a scratch register nothing decodes offset 7, no driver turns
  // on and the read sees the floating bus.
  return traits_.hasScratch ? scr_ : floatingBus_;
}

uint8_t Uart::peekIir() const {
  uint8_t value = interruptId();
  if (fifoEnabled_) {
    value |= traits_.iirFifoBits;
    if (deepFifos_)
      value |= IIR_64_BYTE_FIFOS;
  }
  return value;
}

uint8_t Uart::interruptId() const {
  // Priorities: receiver line status, received data (or, in FIFO mode, the
  // character time-out at the same level), THR empty, modem status.
  if ((ier_ & IER_ELSI) && (lsrErrors_ & LSR_ERROR_MASK))
    return IIR_ID_LINE;
  if (ier_ & IER_ERBFI) {
    if (fifoMode_) {
      if (rx_.size() >= triggerLevel_)
        return IIR_ID_RDA;
      if (timeoutPending_)
        return IIR_ID_TIMEOUT;
    } else if (!rx_.empty()) {
      return IIR_ID_RDA;
    }
  }
  if ((ier_ & IER_ETBEI) && threPending_)
    return IIR_ID_THRE;
  if ((ier_ & IER_EDSSI) && msrDelta_ != 0)
    return IIR_ID_MODEM;
  return IIR_NO_INT;
}

void Uart::writeThr(uint8_t value) {
  if (tx_.size() < fifoCapacity()) {
    tx_.push(value);
  } else if (!fifoMode_) {
    tx_.back() = value;  // a second write before the transfer replaces the byte in THR
  }                      // a write to a full transmit FIFO is lost
  threPending_ = false;
  startTransmitter();
  update();
}

void Uart::writeIer(uint8_t value) {
  uint8_t old = ier_;
  ier_ = value & IER_MASK;
  // Setting ETBEI while THR is empty raises the THR-empty interrupt; the 8250
  // raises it again on every IER write that has ETBEI set.
  if ((ier_ & IER_ETBEI) && tx_.empty() && (traits_.threOnEveryIerWrite || !(old & IER_ETBEI))) {
    threPending_ = true;
  }
  update();
}

void Uart::writeFcr(uint8_t value) {
  fcr_ = value;
  bool enable = value & FCR_ENABLE;
  if (traits_.fifos == nullptr) {
    // Departure: the 16550's FIFOs were unreliable; a model whose FIFOs do
    // not work shows its FIFO-enabled IIR bits but keeps working in
    // character mode.
    fifoEnabled_ = enable;
    return;
  }
  // With FCR bit 0 clear the other bits are not programmed; the 16750 takes
  // bit 5, the FIFOs' size, only while DLAB is set as well.
  bool deep = deepFifos_;
  if (enable && traits_.deepFifos != nullptr && (lcr_ & LCR_DLAB))
    deep = value & FCR_64_BYTE;
  if (enable != fifoEnabled_ || deep != deepFifos_) {
    // Switching between character and FIFO mode empties both FIFOs, and the
    // first THR-empty interrupt after it comes at once.
    // Departure: the 16750's data sheet does not say what a change of the
    // FIFOs' size does to the characters in them; the model empties them as
    // for a change of mode.
    fifoEnabled_ = enable;
    fifoMode_ = enable;
    deepFifos_ = deep;
    clearReceiver();
    clearTransmitter();
    threPending_ = true;
  }
  if (enable) {
    triggerLevel_ = fifoModeChosen().triggers[(value & FCR_TRIGGER_MASK) >> FCR_TRIGGER_SHIFT];
    if (value & FCR_CLEAR_RX)
      clearReceiver();
    if (value & FCR_CLEAR_TX) {
      bool hadData = !tx_.empty();
      clearTransmitter();
      if (hadData)
        transmitterEmptied();
    }
  }
  update();
}

void Uart::writeDivisor(uint16_t divisor) {
  divisor_ = divisor;
  // Loading either latch byte reloads the baud counter.
  baudOrigin_ = scheduler_.now();
}

void Uart::writeMcr(uint8_t value) {
  mcr_ = value & MCR_MASK;
  update();
}

void Uart::clearReceiver() {
  // The receive shift register is not cleared, only the FIFO.
  rx_.clear();
  rxErrorEntries_ = 0;
  timeoutPending_ = false;
  stopTimeout();
}

void Uart::clearTransmitter() {
  // The transmit shift register goes on with its frame.
  tx_.clear();
}

void Uart::update() {
  // Outputs and the receiver's input. In LOOP mode SOUT is held marking and
  // the transmitter's serial data goes straight to the receiver instead of
  // SIN.
  bool loop = mcr_ & MCR_LOOP;
  uint8_t modem = modemOutputsFor(mcr_);
  bool line = shifterOutput_ && !(lcr_ & LCR_BREAK);
  bool serialOutput = loop ? true : line;
  bool receiverInput = loop ? line : serialInput_;
  if (modem != modemOutputs_) {
    modemOutputs_ = modem;
    outputs_.modemOutputsChanged(modem);
  }
  if (serialOutput != serialOutput_) {
    serialOutput_ = serialOutput;
    outputs_.serialOutputChanged(serialOutput);
  }
  if (receiverInput != receiverInput_) {
    receiverInput_ = receiverInput;
    receiverInputChanged();
  }

  // Modem-status inputs: the pins, or in LOOP mode the chip's own outputs.
  uint8_t inputs = loop ? loopedModemInputs(mcr_) : modemInputPins_;
  uint8_t changed = inputs ^ msrInputs_;
  if (changed & MSR_CTS)
    msrDelta_ |= MSR_DCTS;
  if (changed & MSR_DSR)
    msrDelta_ |= MSR_DDSR;
  if (changed & MSR_DCD)
    msrDelta_ |= MSR_DDCD;
  // TERI: RI went from active to inactive (the pin from low to high).
  if ((changed & MSR_RI) && !(inputs & MSR_RI))
    msrDelta_ |= MSR_TERI;
  msrInputs_ = inputs;

  // INTR: any enabled source pending.
  bool intr = interruptId() != IIR_NO_INT;
  if (intr != intr_) {
    intr_ = intr;
    outputs_.interruptChanged(intr);
  }
}

}  // namespace zeltra::sim
