// A model of the 8250, 16450, 16550, 16550A and 16750 UARTs: the registers at
// offsets 0 to 7, the interrupt logic, the baud generator, and the
// transmitter and receiver shifting their frames in virtual time.
//
// Pins are seen as logic values, not voltages: a modem-control output or
// modem-status input is 1 when active (the MCR/MSR bit; the pins themselves
// are active low), and serial data is 1 when marking (idle).
//
// Time-dependent state (the shifting of frames, the character time-out) is
// driven by events on the Scheduler, so INTR and the serial lines change at
// the virtual time the chip would change them, whether or not anyone reads a
// register. The status reads that drivers poll (LSR, MSR) touch only the
// chip's own fields; events are scheduled only when the chip
// starts something timed (a byte written to THR, an edge on SIN, a character
// entering the receive FIFO), a few per character, never per access. The
// scheduler must not be advanced after the Uart is destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "hw/uart_registers.h"
#include "sim/bus/scheduler.h"
#include "sim/devices/serial_port_config.h"
#include "sim/devices/uart_fifo.h"
#include "sim/devices/uart_state.h"
#include "sim/devices/uart_traits.h"

namespace zeltra::sim {

// What the chip's output pins are connected to: the card and the connector.
class UartOutputs {
 public:
  virtual ~UartOutputs() = default;

  // DTR, RTS, OUT1 and OUT2 as driven at the pins, as MCR bits (1 active).
  virtual void modemOutputsChanged(uint8_t active) = 0;

  // SOUT changed; true is marking.
  virtual void serialOutputChanged(bool mark) = 0;

  // The INTR pin changed.
  virtual void interruptChanged(bool intr) = 0;
};

class Uart {
 public:
  // A chip in the state the reset pin leaves it, with its modem-status inputs
  // (MSR bits 4-7) and SIN already at the given levels. `floatingBus` is what
  // the bus reads at an offset the chip does not decode (the 8250's offset 7).
  Uart(Scheduler& scheduler, UartModel model, UartOutputs& outputs, uint8_t floatingBus,
       uint8_t modemInputs, bool serialInput);

  // A processor read of the register at `offset` (0-7), with its side effects.
  uint8_t read(uint8_t offset);

  // A processor write of the register at `offset` (0-7).
  void write(uint8_t offset, uint8_t value);

  // The CTS, DSR, RI and DCD pins changed; `active` holds them as MSR bits 4-7.
  void setModemInputs(uint8_t active);

  // The SIN pin changed; true is marking.
  void setSerialInput(bool mark);

  // Test fixture, not part of the chip: data bits that a damaged line
  // inverts in every frame arriving on SIN (bit 0 is the first data bit).
  void setLineDamage(uint8_t flipMask) { lineDamage_ = flipMask; }

  // Test fixture, not part of the chip: characters taken in without errors
  // as if they had arrived on SIN in the present frame format, oldest first.
  // Without FIFOs in use each one after the first overruns the one before.
  void receiveAsFound(const std::vector<uint8_t>& characters);

  // Output pins as they stand.
  uint8_t modemOutputs() const { return modemOutputs_; }
  bool serialOutput() const { return serialOutput_; }
  bool interrupt() const { return intr_; }

  // The modem outputs that MCR value gives at the pins: none in LOOP mode,
  // where OUT2 too is held inactive, so a PC card's IRQ driver is off while
  // INTR itself still works inside the chip.
  static uint8_t modemOutputsFor(uint8_t mcr);
  // The level SOUT takes with these LCR and MCR values and an idle shifter.
  static bool idleSerialOutputFor(uint8_t lcr, uint8_t mcr);

  // Every register as it stands, without the side effects of reading it
  // (`answering` is left to the caller).
  void fillState(UartState& state) const;

 private:
  struct ReceivedChar {
    uint8_t data;
    uint8_t errors;  // LSR_PE, LSR_FE, LSR_BI of this character
  };
  enum class ReceiverPhase : uint8_t { Idle, StartCheck, Bits, WaitMark };

  // Registers (uart.cpp).
  uint8_t peekLsr() const;
  uint8_t peekMsr() const { return static_cast<uint8_t>(msrInputs_ | msrDelta_); }
  uint8_t peekScr() const;
  uint8_t readRbr();
  uint8_t readIir();
  void writeThr(uint8_t value);
  void writeIer(uint8_t value);
  void writeFcr(uint8_t value);
  void writeDivisor(uint16_t divisor);
  void writeMcr(uint8_t value);
  uint8_t peekIir() const;
  uint8_t interruptId() const;
  // The FIFO mode FCR has chosen (meaningful once FIFO mode is on).
  const UartFifoMode& fifoModeChosen() const {
    return deepFifos_ ? *traits_.deepFifos : *traits_.fifos;
  }
  // Characters THR or RBR holds: a FIFO's depth in FIFO mode, else one.
  uint8_t fifoCapacity() const { return fifoMode_ ? fifoModeChosen().depth : 1; }
  void clearReceiver();
  void clearTransmitter();
  void transmitterEmptied() { threPending_ = true; }
  // Recomputes everything that follows from the registers and the input
  // pins: the modem-control outputs and SOUT, the receiver's input, the
  // modem-status inputs with their delta bits, and INTR, telling the
  // outputs of each change. Must be called after every change that may move
  // any of them.
  void update();

  // Transmitter (uart_transmitter.cpp).
  void startTransmitter();
  void startFrame();
  void transferToShifter();
  void endFrame();
  void setShifterOutput(bool mark);
  Time nextBitBoundary(Time at) const;

  // Receiver (uart_receiver.cpp).
  void receiverInputChanged();
  void detectStart(Time edgeAt);
  void beginFrame(Time edgeAt);
  void scheduleSample();
  void sample();
  void completeCharacter(bool stopBit);
  void deliver(uint8_t data, uint8_t errors);
  void takeFromFifo();
  void restartTimeout();
  void stopTimeout();
  void timeoutEvent(Time scheduledAt);
  Time characterTime() const;

  Scheduler& scheduler_;
  const UartTraits& traits_;
  UartOutputs& outputs_;
  uint8_t floatingBus_;

  // Registers.
  uint16_t divisor_ = 0;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t scr_ = 0;
  uint8_t fcr_ = 0;           // last value written to FCR
  bool fifoEnabled_ = false;  // FCR bit 0 as the chip holds it (models with an FCR)
  bool fifoMode_ = false;     // FIFOs in use: FCR bit 0 set on a model whose FIFOs work
  bool deepFifos_ = false;    // the 16750's 64-byte mode chosen (FCR bit 5 under DLAB)
  uint8_t triggerLevel_ = 1;
  uint8_t lsrErrors_ = 0;  // OE, PE, FE, BI as the CPU sees them; cleared by reading LSR
  uint8_t msrInputs_ = 0;  // MSR bits 4-7 as the chip sees them (pins or, in LOOP, MCR)
  uint8_t msrDelta_ = 0;   // MSR bits 0-3
  uint8_t modemInputPins_ = 0;
  uint8_t rbrLast_ = 0;  // what RBR reads once the buffer is empty
  uint8_t lineDamage_ = 0;

  // Interrupt sources that latch.
  bool threPending_ = false;
  bool timeoutPending_ = false;

  // Pins.
  uint8_t modemOutputs_ = 0;
  bool serialOutput_ = true;
  bool serialInput_ = true;
  bool intr_ = false;

  // Baud generator: reloaded, and so in phase, from the last divisor write.
  Time baudOrigin_ = 0;

  // Transmitter.
  UartFifo<uint8_t> tx_;
  bool txActive_ = false;  // a frame is waiting for its bit boundary or shifting
  bool shifting_ = false;  // the transmit shift register holds a frame
  bool shifterOutput_ = true;
  Time txFrameStart_ = 0;
  uint32_t txDivisor_ = 1;

  // Receiver.
  UartFifo<ReceivedChar> rx_;
  uint8_t rxErrorEntries_ = 0;  // characters with errors in the FIFO (LSR bit 7)
  bool receiverInput_ = true;   // SIN, or SOUT's shifter in LOOP mode
  ReceiverPhase rxPhase_ = ReceiverPhase::Idle;
  Time rxEdgeAt_ = 0;
  uint32_t rxDivisor_ = 1;
  uint8_t rxLcr_ = 0;
  bool rxFromLine_ = true;
  uint8_t rxIndex_ = 0;
  uint8_t rxData_ = 0;
  bool rxParity_ = false;
  bool rxAllSpace_ = true;

  // Character time-out (16550A FIFO mode).
  bool timeoutArmed_ = false;
  Time timeoutDeadline_ = kNever;
  Time timeoutEventAt_ = kNever;
};

}  // namespace zeltra::sim
