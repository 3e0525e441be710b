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

Machine::Machine(const MachineDescription& description, SignalRecorder* recorder)
    : impl_(std::make_unique<Impl>(description, recorder)) {
  Impl& m = *impl_;
  const MachineDescription& d = m.description;
  m.bus.setRecorder(recorder);

  // IRQ lines: an ISA line nobody drives floats high unless the machine has
  // a pull-down on it.
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    m.lines[irq] = std::make_unique<IrqLine>(!bitSet(d.idleLowLines, irq));
    m.boardDriver[irq] = m.lines[irq]->attachDriver();
  }
  for (uint8_t irq : kBoardDrivenLines)
    m.lines[irq]->drive(m.boardDriver[irq], Drive::Low);
  if (d.timerTicksOnIrq0) {
    m.tick = std::make_unique<SystemTick>(m.scheduler, *m.lines[kSystemTimerIrq]);
  } else {
    m.lines[kSystemTimerIrq]->drive(m.boardDriver[kSystemTimerIrq], Drive::Low);
  }

  // The 8259A pair as the BIOS initialized it, with the lines as they stand;
  // from here on it follows every change.
  uint16_t levels = 0;
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    // A requesting line was low when the BIOS set the controllers up.
    bool requesting = bitSet(d.requestingLines, irq);
    if (m.lines[irq]->level() && !requesting)
      levels = static_cast<uint16_t>(levels | 1u << irq);
  }
  m.pic = std::make_unique<PicPair>(m.bus, d.masterMask, d.slaveMask, levels);
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    if (irq == kCascadeIrq)
      continue;  // the master's IR2 is the slave's INT
    PicPair* pic = m.pic.get();
    m.lines[irq]->addListener([pic, irq](bool level) { pic->setLine(irq, level); });
  }
  if (recorder != nullptr) {
    for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
      IrqLine& line = *m.lines[irq];
      SignalRecorder::SignalId id =
          recorder->declare("irq", "IRQ" + std::to_string(irq), line.level());
      Scheduler* scheduler = &m.scheduler;
      line.addListener(
          [recorder, id, scheduler](bool level) { recorder->change(id, scheduler->now(), level); });
    }
  }

  m.pit = std::make_unique<Pit8254>(m.bus, d.timerCounts, d.systemControl & kSysTimer2Gate);
  m.systemControl = std::make_unique<SystemControlPort>(m.bus, *m.pit, d.systemControl, recorder);
  m.delayPort = std::make_unique<DelayPort>(m.bus);
  for (const ParallelPortConfig& lpt : d.parallelPorts) {
    m.parallelPorts.push_back(
        std::make_unique<ParallelPort>(m.bus, lpt.base, lpt.printer, lpt.status));
  }
  if (d.gamePort)
    m.gamePort = std::make_unique<GamePort>(m.bus, *d.gamePort);

  for (size_t i = 0; i < d.serialPorts.size(); ++i) {
    const SerialPortConfig& config = d.serialPorts[i];
    uint8_t irq = busLineOfJumper(config.irq);
    IrqLine* line = irq != 0 && irq < kIrqLines ? m.lines[irq].get() : nullptr;
    m.serialPorts.push_back(
        std::make_unique<SerialPort>(m.bus, line, recorder, config, serialPortName(i)));
  }

  // Lines some other device has been holding high since after the BIOS set
  // up the controllers: their edge is in the request register.
  for (uint8_t irq = 0; irq < kIrqLines; ++irq) {
    if (!bitSet(d.requestingLines, irq))
      continue;
    m.lines[irq]->drive(m.boardDriver[irq], Drive::High);
    m.pic->setLine(irq, m.lines[irq]->level());  // a floating line was high already
  }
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
