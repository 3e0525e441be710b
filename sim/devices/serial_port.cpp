// One serial port: the UART, the card's IRQ driver, the connector with or
// without a loopback plug, the faults of a description, and the port's wires
// in the waveform.
//
// Faults act on the card's address decoding, not on the chip: a UART that has
// vanished, or not yet appeared, is not selected, so its ports read as the
// floating bus and ignore writes, while the chip itself, its IRQ driver and
// its serial lines go on as they stood. A stuck register and the stuck IIR
// change only what a read returns; the read's side effects in the chip stay.
#include "sim/devices/serial_port.h"

#include <array>

#include "hw/uart_registers.h"
#include "sim/devices/loopback_plug.h"
#include "sim/devices/serial_card.h"
#include "sim/devices/uart.h"

namespace zeltra::sim {

namespace {

constexpr int16_t kNotStuck = -1;

}  // namespace

struct SerialPort::Impl final : UartOutputs, PlugInputs {
  // Wires shown in the waveform, in declaration order.
  enum Signal : uint8_t { kDtr, kRts, kOut2, kIntr, kCts, kDsr, kRi, kDcd, kTxd, kRxd, kSignals };

  Impl(Bus& bus, IrqLine* line, SignalRecorder* recorder, const SerialPortConfig& config,
       const std::string& name);

  std::unique_ptr<LoopbackPlugModel> makePlug();
  void applyRegistersAsFound();
  void declareSignals(const std::string& name);
  void record(Signal signal, bool level) {
    if (recorder != nullptr)
      recorder->change(signals[signal], scheduler.now(), level);
  }
  void recordBits(uint8_t before, uint8_t after, uint8_t bit, Signal signal) {
    if ((before ^ after) & bit)
      record(signal, after & bit);
  }
  bool answering(Time now) const { return now >= answerFrom && now < answerUntil; }
  uint8_t readWithFaults(uint8_t offset);

  // UartOutputs
  void modemOutputsChanged(uint8_t active) override;
  void serialOutputChanged(bool mark) override;
  void interruptChanged(bool intr) override;
  // PlugInputs
  void rxdChanged(bool mark) override;
  void modemInputsChanged(uint8_t active) override;

  // The hot path's fields first.
  uint16_t base;
  bool faulty;  // any fault in the description: reads and writes take the slow path
  Bus& bus;
  Scheduler& scheduler;
  SerialPortConfig config;
  SignalRecorder* recorder;
  SerialCard card;
  std::unique_ptr<LoopbackPlugModel> plug;
  uint8_t modemInputPins;  // CTS, DSR, RI, DCD at the connector (MSR bits 4-7)
  bool rxdPin;
  Uart uart;
  uint8_t modemOutputPins = 0;
  Time answerFrom;
  Time answerUntil;
  std::array<int16_t, kUartRegisterCount> stuckReads;
  bool ready = false;  // off while the registers as found are loaded
  std::array<SignalRecorder::SignalId, kSignals> signals{};
};

SerialPort::Impl::Impl(Bus& portBus, IrqLine* line, SignalRecorder* portRecorder,
                       const SerialPortConfig& portConfig, const std::string& name)
    : base(portConfig.base),
      faulty(portConfig.faults.appearAt || portConfig.faults.vanishAt ||
             portConfig.faults.stuckIir || !portConfig.faults.stuckRegisters.empty()),
      bus(portBus),
      scheduler(portBus.scheduler()),
      config(portConfig),
      recorder(portRecorder),
      card(line, portConfig.card),
      plug(makePlug()),
      modemInputPins(plug ? plug->modemInputs() : (portConfig.externalInputs & MSR_INPUTS)),
      rxdPin(plug ? plug->rxd() : true),  // an empty connector's RXD idles marking
      uart(portBus.scheduler(), portConfig.model, *this, portBus.floatingValue(), modemInputPins,
           rxdPin),
      answerFrom(portConfig.faults.appearAt.value_or(0)),
      answerUntil(portConfig.faults.vanishAt.value_or(kNever)) {
  stuckReads.fill(kNotStuck);
  for (const StuckRegister& stuck : config.faults.stuckRegisters) {
    stuckReads[stuck.offset & (kUartRegisterCount - 1)] = stuck.value;
  }
  if (plug)
    uart.setLineDamage(config.plug->corruptMask);
  applyRegistersAsFound();
  modemOutputPins = uart.modemOutputs();
  ready = true;
  card.update(modemOutputPins & MCR_OUT2, uart.interrupt());
  if (recorder != nullptr)
    declareSignals(name);
}

std::unique_ptr<LoopbackPlugModel> SerialPort::Impl::makePlug() {
  if (!config.plug)
    return nullptr;
  // The plug sees the outputs the registers as found give, long settled.
  const UartRegisters& regs = config.registers;
  return std::make_unique<LoopbackPlugModel>(scheduler, *config.plug, *this,
                                             Uart::modemOutputsFor(regs.mcr),
                                             Uart::idleSerialOutputFor(regs.lcr, regs.mcr));
}

void SerialPort::Impl::applyRegistersAsFound() {
  // Loaded as a driver would program them, so they take effect by the chip's
  // own rules (an ETBEI found set has raised its THR-empty interrupt). FCR
  // is written with DLAB set, where a 16750 takes its bit 5; IER with DLAB
  // clear; and LCR as found comes last: a UART found with DLAB set has IER
  // behind its divisor latch.
  const UartRegisters& regs = config.registers;
  uart.write(LCR, regs.lcr | LCR_DLAB);
  uart.write(DLL, static_cast<uint8_t>(regs.divisor));
  uart.write(DLM, static_cast<uint8_t>(regs.divisor >> 8));
  uart.write(FCR, regs.fcr);
  uart.write(LCR, regs.lcr & static_cast<uint8_t>(~LCR_DLAB));
  uart.write(MCR, regs.mcr);
  uart.write(IER, regs.ier);
  uart.write(SCR, regs.scr);
  uart.write(LCR, regs.lcr);
  uart.receiveAsFound(regs.received);
}

void SerialPort::Impl::declareSignals(const std::string& name) {
  auto declare = [&](Signal signal, const char* wire, bool level) {
    signals[signal] = recorder->declare(name, wire, level);
  };
  declare(kDtr, "DTR", modemOutputPins & MCR_DTR);
  declare(kRts, "RTS", modemOutputPins & MCR_RTS);
  declare(kOut2, "OUT2", modemOutputPins & MCR_OUT2);
  declare(kIntr, "INTR", uart.interrupt());
  declare(kCts, "CTS", modemInputPins & MSR_CTS);
  declare(kDsr, "DSR", modemInputPins & MSR_DSR);
  declare(kRi, "RI", modemInputPins & MSR_RI);
  declare(kDcd, "DCD", modemInputPins & MSR_DCD);
  declare(kTxd, "TXD", uart.serialOutput());
  declare(kRxd, "RXD", rxdPin);
}

uint8_t SerialPort::Impl::readWithFaults(uint8_t offset) {
  if (!answering(scheduler.now()))
    return bus.floatingValue();
  uint8_t value = uart.read(offset);
  if (offset == IIR && config.faults.stuckIir)
    value &= static_cast<uint8_t>(~IIR_NO_INT);
  if (stuckReads[offset] != kNotStuck)
    value = static_cast<uint8_t>(stuckReads[offset]);
  return value;
}

void SerialPort::Impl::modemOutputsChanged(uint8_t active) {
  if (!ready)
    return;
  uint8_t before = modemOutputPins;
  modemOutputPins = active;
  card.update(active & MCR_OUT2, uart.interrupt());
  if (plug)
    plug->modemOutputsChanged(active);
  recordBits(before, active, MCR_DTR, kDtr);
  recordBits(before, active, MCR_RTS, kRts);
  recordBits(before, active, MCR_OUT2, kOut2);
}

void SerialPort::Impl::serialOutputChanged(bool mark) {
  if (!ready)
    return;
  if (plug)
    plug->txdChanged(mark);
  record(kTxd, mark);
}

void SerialPort::Impl::interruptChanged(bool intr) {
  if (!ready)
    return;
  card.update(modemOutputPins & MCR_OUT2, intr);
  record(kIntr, intr);
}

void SerialPort::Impl::rxdChanged(bool mark) {
  rxdPin = mark;
  record(kRxd, mark);
  uart.setSerialInput(mark);
}

void SerialPort::Impl::modemInputsChanged(uint8_t active) {
  uint8_t before = modemInputPins;
  modemInputPins = active;
  recordBits(before, active, MSR_CTS, kCts);
  recordBits(before, active, MSR_DSR, kDsr);
  recordBits(before, active, MSR_RI, kRi);
  recordBits(before, active, MSR_DCD, kDcd);
  uart.setModemInputs(active);
}

SerialPort::SerialPort(Bus& bus, IrqLine* line, SignalRecorder* recorder,
                       const SerialPortConfig& config, const std::string& name)
    : impl_(std::make_unique<Impl>(bus, line, recorder, config, name)) {
  bus.map(config.base, static_cast<uint16_t>(config.base + 7), this);
}

SerialPort::~SerialPort() = default;

uint8_t SerialPort::read(uint16_t port) {
  Impl& p = *impl_;
  uint8_t offset = static_cast<uint8_t>((port - p.base) & (kUartRegisterCount - 1));
  if (!p.faulty)
    return p.uart.read(offset);
  return p.readWithFaults(offset);
}

void SerialPort::write(uint16_t port, uint8_t value) {
  Impl& p = *impl_;
  if (p.faulty && !p.answering(p.scheduler.now()))
    return;
  p.uart.write(static_cast<uint8_t>((port - p.base) & (kUartRegisterCount - 1)), value);
}

UartState SerialPort::state() const {
  UartState state{};
  impl_->uart.fillState(state);
  state.answering = impl_->answering(impl_->scheduler.now());
  return state;
}

const SerialPortConfig& SerialPort::config() const {
  return impl_->config;
}

}  // namespace zeltra::sim
