// What a machine description says about one serial port: the UART chip, the
// card it sits on, the registers as found, the plug on its connector and the
// faults to inject. The machine loader fills it; the serial-port model reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hw/uart_registers.h"
#include "sim/bus/scheduler.h"
#include "sim/devices/uart_traits.h"

namespace zeltra::sim {

// How the card puts the UART's INTR onto its ISA IRQ line.
enum class CardDesign : uint8_t {
  // The usual PC design: a buffer enabled by OUT2 drives the line, so with
  // OUT2 on and no interrupt it holds the line low and blocks other cards.
  Common,
  // A sharing design: drives the line high while interrupting with OUT2 on,
  // and otherwise leaves it alone.
  Shareable,
};

// Register contents as the BIOS or a driver left them at power-on of the run.
struct UartRegisters {
  uint16_t divisor = 12;  // 9600 baud
  uint8_t lcr = 0x03;     // 8 data bits, no parity, 1 stop bit
  uint8_t ier = 0x00;
  uint8_t mcr = 0x00;
  uint8_t fcr = 0x00;  // only on models with an FCR; a 16750's bit 5 as if written under DLAB
  uint8_t scr = 0x00;
  // Characters received before the run and never read, oldest first: a
  // modem or terminal on the line sent them, or a driver left them in the
  // FIFO. The receiver holds them as it would have taken them in.
  std::vector<uint8_t> received = {};
};

// The most characters a receiver can hold: a 16750's receive FIFO in
// 64-byte mode.
inline constexpr size_t kMaxReceivedAsFound = kDeepestUartFifo;

// One wire of a loopback plug, from an output pin to an input pin.
struct PlugWire {
  bool connected = true;
  std::optional<bool> stuckAt;    // the input stays at this level whatever the output does
  Time delay = 2 * kMicrosecond;  // propagation time from output to input
};

struct LoopbackPlug {
  PlugWire txdRxd;  // data
  PlugWire rtsCts;
  PlugWire dtrDsr;
  PlugWire dtrRi;
  PlugWire dtrDcd;
  // Above this baud rate the cable corrupts every byte; 0: no limit.
  uint32_t maxGoodBaud = 0;
  // XOR-ed into every byte that crosses the plug (a damaged wire); 0: none.
  uint8_t corruptMask = 0;
};

// A register that reads as a fixed value whatever is written.
struct StuckRegister {
  uint8_t offset;
  uint8_t value;
};

struct UartFaults {
  std::optional<Time> vanishAt;  // from then on the UART no longer answers
  std::optional<Time> appearAt;  // until then the UART does not answer
  bool stuckIir = false;         // IIR always shows a pending interrupt
  std::vector<StuckRegister> stuckRegisters;
};

struct SerialPortConfig {
  uint16_t base = 0x3F8;
  UartModel model = UartModel::Ns16550A;
  uint8_t irq = 4;  // ISA line the card is jumpered to; 0: not wired
  CardDesign card = CardDesign::Common;
  UartRegisters registers;
  // Modem-status inputs (MSR bits 4-7) driven by what is attached when no
  // plug is fitted: 0 for an empty connector.
  uint8_t externalInputs = 0x00;
  std::optional<LoopbackPlug> plug;
  UartFaults faults;
};

}  // namespace zeltra::sim
