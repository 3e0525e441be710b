#include "sim/machine/machine.h"

#include <array>
#include <string>
#include <vector>

#include "hw/pic_registers.h"
#include "hw/pit_registers.h"
#include "sim/devices/delay_port.h"
#include "sim/devices/game_port.h"
#include "sim/devices/parallel_port.h"
#include "sim/devices/pic_pair.h"
#include "sim/devices/pit8254.h"
#include "sim/devices/system_control_port.h"
#include "sim/devices/system_tick.h"

namespace zeltra::sim {

namespace {

constexpr uint8_t kSystemTimerIrq = 0;
// Lines driven by chips on the board rather than by ISA cards: keyboard
// controller, real-time clock, coprocessor. Their drivers hold them low
// while they have nothing to ask.
constexpr uint8_t kBoardDrivenLines[] = {1, 8, 13};
// An ISA card jumpered to IRQ 2 drives the bus pin that an AT routes to
// the slave's IR1: IRQ 9.
constexpr uint8_t kIsaIrq2Redirect = 9;

bool bitSet(uint16_t word, uint8_t bit) {
  return (word >> bit) & 1;
}

}  // namespace

std::string serialPortName(size_t index) {
  return "COM" + std::to_string(index + 1);
}

uint8_t busLineOfJumper(uint8_t jumper) {
  return jumper == kCascadeIrq ? kIsaIrq2Redirect : jumper;
}

struct Machine::Impl {
  explicit Impl(const MachineDescription& d, SignalRecorder* r)
      : description(d), recorder(r), bus(scheduler, d.busTime, d.floatingBus) {}

  // The ISA IRQ lines with what drives them from the board: pull-downs, the
  // chips that hold their lines low, and the system tick on IRQ 0.
  void wireIrqLines();
  // The 8259A pair as the BIOS initialized it, following every line.
  void setUpInterruptControllers();
  // Every IRQ line's level into the recorder, if there is one.
  void recordIrqLines();
  // Timer channel 2 with port 0x61, the delay port, the parallel ports and
  // the game port.
  void addBoardDevices();
  // The serial ports, each on the line its card's jumper reaches.
  void addSerialPorts();
  // The lines another device has been holding high since the BIOS ran.
  void raiseRequestingLines();

  MachineDescription description;
  SignalRecorder* recorder;
  Scheduler scheduler;
  Bus bus;
  std::array<std::unique_ptr<IrqLine>, kIrqLines> lines;
  std::array<int, kIrqLines> boardDriver{};
  std::unique_ptr<PicPair> pic;
  std::unique_ptr<SystemTick> tick;
  std::unique_ptr<Pit8254> pit;
  std::unique_ptr<SystemControlPort> systemControl;
  std::unique_ptr<DelayPort> delayPort;
  std::vector<std::unique_ptr<ParallelPort>> parallelPorts;
  std::unique_ptr<GamePort> gamePort;
  std::vector<std::unique_ptr<SerialPort>> serialPorts;
};

void Machine::Impl::wireIrqLines() {
  // An ISA line nobody drives floats high unless the machine has a
  // pull-down on it.
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    lines[irq] = std::make_unique<IrqLine>(!bitSet(description.idleLowLines, irq));
    boardDriver[irq] = lines[irq]->attachDriver();
  }
  for (uint8_t irq : kBoardDrivenLines)
    lines[irq]->drive(boardDriver[irq], Drive::Low);
  if (description.timerTicksOnIrq0) {
    tick = std::make_unique<SystemTick>(scheduler, *lines[kSystemTimerIrq]);
  } else {
    lines[kSystemTimerIrq]->drive(boardDriver[kSystemTimerIrq], Drive::Low);
  }
}

void Machine::Impl::setUpInterruptControllers() {
  // The controllers start with the lines as they stand; from here on they
  // follow every change.
  uint16_t levels = 0;
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    // A requesting line was low when the BIOS set the controllers up.
    bool requesting = bitSet(description.requestingLines, irq);
    if (lines[irq]->level() && !requesting)
      levels = static_cast<uint16_t>(levels | 1u << irq);
  }
  pic = std::make_unique<PicPair>(bus, description.masterMask, description.slaveMask, levels);
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    if (irq == kCascadeIrq)
      continue;  // the master's IR2 is the slave's INT
    PicPair* controllers = pic.get();
    lines[irq]->addListener([controllers, irq](bool level) { controllers->setLine(irq, level); });
  }
}

void Machine::Impl::recordIrqLines() {
  if (recorder == nullptr)
    return;
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    IrqLine& line = *lines[irq];
    SignalRecorder::SignalId id =
        recorder->declare("irq", "IRQ" + std::to_string(irq), line.level());
    SignalRecorder* to = recorder;
    Scheduler* clock = &scheduler;
    line.addListener([to, id, clock](bool level) { to->change(id, clock->now(), level); });
  }
}

void Machine::Impl::addBoardDevices() {
  const MachineDescription& d = description;
  pit = std::make_unique<Pit8254>(bus, d.timerCounts, d.systemControl & kSysTimer2Gate);
  systemControl = std::make_unique<SystemControlPort>(bus, *pit, d.systemControl, recorder);
  delayPort = std::make_unique<DelayPort>(bus);
  for (const ParallelPortConfig& lpt : d.parallelPorts)
    parallelPorts.push_back(std::make_unique<ParallelPort>(bus, lpt.base, lpt.printer, lpt.status));
  if (d.gamePort)
    gamePort = std::make_unique<GamePort>(bus, *d.gamePort);
}

void Machine::Impl::addSerialPorts() {
  for (size_t i = 0; i < description.serialPorts.size(); ++i) {
    const SerialPortConfig& config = description.serialPorts[i];
    uint8_t irq = busLineOfJumper(config.irq);
    IrqLine* line = irq != 0 && irq < kIrqLines ? lines[irq].get() : nullptr;
    serialPorts.push_back(
        std::make_unique<SerialPort>(bus, line, recorder, config, serialPortName(i)));
  }
}

void Machine::Impl::raiseRequestingLines() {
  // Their edge is in the request register.
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    if (!bitSet(description.requestingLines, irq))
      continue;
    lines[irq]->drive(boardDriver[irq], Drive::High);
    pic->setLine(irq, lines[irq]->level());  // a floating line was high already
  }
}

Machine::Machine(const MachineDescription& description, SignalRecorder* recorder)
    : impl_(std::make_unique<Impl>(description, recorder)) {
  // In the order a PC comes up: the board and its lines, the BIOS's set-up
  // of the controllers, then the cards; the recorder learns each line's
  // level before a card drives it.
  impl_->bus.setRecorder(recorder);
  impl_->wireIrqLines();
  impl_->setUpInterruptControllers();
  impl_->recordIrqLines();
  impl_->addBoardDevices();
  impl_->addSerialPorts();
  impl_->raiseRequestingLines();
}

Machine::~Machine() = default;

PortIo& Machine::io() {
  return impl_->bus;
}
Bus& Machine::bus() {
  return impl_->bus;
}
Scheduler& Machine::scheduler() {
  return impl_->scheduler;
}
Time Machine::now() const {
  return impl_->scheduler.now();
}
const MachineDescription& Machine::description() const {
  return impl_->description;
}

UartState Machine::uart(size_t index) const {
  return impl_->serialPorts.at(index)->state();
}
uint8_t Machine::masterMask() const {
  return impl_->pic->master().imr();
}
uint8_t Machine::slaveMask() const {
  return impl_->pic->slave().imr();
}
uint8_t Machine::systemControl() const {
  return impl_->systemControl->value();
}
bool Machine::interruptsEnabled() const {
  return impl_->bus.interruptsEnabled();
}
uint64_t Machine::serviced(uint8_t irq) const {
  return impl_->pic->serviced(irq);
}

uint16_t Machine::requests() const {
  return static_cast<uint16_t>(impl_->pic->slave().irr() << 8 | impl_->pic->master().irr());
}
uint16_t Machine::inService() const {
  return static_cast<uint16_t>(impl_->pic->slave().isr() << 8 | impl_->pic->master().isr());
}
IrqLine& Machine::irqLine(uint8_t irq) {
  return *impl_->lines.at(irq);
}
SerialPort& Machine::serialPort(size_t index) {
  return *impl_->serialPorts.at(index);
}

}  // namespace zeltra::sim
