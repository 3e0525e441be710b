// The 8259A pair: the request register following the line, masks, OCW3
// read selection, the cascade, and the system's handler taking requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/pic_registers.h"
#include "quiet_machine.h"
#include "sim/devices/pic8259.h"
#include "sim/machine/machine.h"

namespace zeltra::sim {
namespace {

using test::quietMachine;

// A card's driver on a line, moved by the test.
struct TestDriver {
  TestDriver(Machine& m, uint8_t irq) : line(m.irqLine(irq)), slot(line.attachDriver()) {}
  void set(Drive d) { line.drive(slot, d); }
  IrqLine& line;
  int slot;
};

struct IrrCase {
  std::string name;
  uint16_t idleLow;           // lines with a pull-down
  std::vector<Drive> drives;  // driver steps on IRQ 5
  bool irrAfter;
};

class IrrFollowsLine : public ::testing::TestWithParam<IrrCase> {};

TEST_P(IrrFollowsLine, OnIrq5WhileMasked) {
  MachineDescription d = quietMachine();
  d.idleLowLines = GetParam().idleLow;
  Machine m(d);
  TestDriver card(m, 5);
  for (Drive step : GetParam().drives)
    card.set(step);
  m.io().outByte(kPicMasterCommand, kOcw3ReadIrr);
  bool irr = (m.io().inByte(kPicMasterCommand) & (1u << 5)) != 0;
  EXPECT_EQ(irr, GetParam().irrAfter);
  EXPECT_EQ(m.serviced(5), 0u);  // masked: nobody takes it
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IrrFollowsLine,
    ::testing::Values(
        IrrCase{"FloatingHighSincePowerOnArmsNothing", 0, {}, false},
        IrrCase{"PulledLowThenReleasedRises", 0, {Drive::Low, Drive::Released}, true},
        IrrCase{
            "RisesThenFallsBeforeAcknowledge", 0, {Drive::Low, Drive::Released, Drive::Low}, false},
        IrrCase{"SecondRiseArmsAgain",
                0,
                {Drive::Low, Drive::Released, Drive::Low, Drive::Released},
                true},
        IrrCase{"PullDownLineIdleLow", 1u << 5, {}, false},
        IrrCase{"PullDownLineDrivenHigh", 1u << 5, {Drive::High}, true},
        IrrCase{
            "PullDownLineDrivenHighThenReleased", 1u << 5, {Drive::High, Drive::Released}, false},
        IrrCase{"LowDriverWinsOverHigh", 1u << 5, {Drive::High, Drive::Low}, false}),
    [](const auto& instance) { return instance.param.name; });

TEST(Pic, CommandPortReadsIrrAtPowerOnAndIsrAfterOcw3) {
  MachineDescription d = quietMachine();
  d.requestingLines = 1u << 3;
  d.masterMask = 0xB8 & ~(1u << 3);  // IRQ 3 open: the handler takes it at once
  d.idleLowLines = 1u << 4;
  Machine m(d);
  EXPECT_EQ(m.serviced(3), 1u);
  // Leave an interrupt in service: with IF off, take IRQ 4 by hand through
  // the poll command, which acknowledges without an EOI.
  m.bus().disableInterrupts();
  TestDriver card(m, 4);
  m.io().outByte(kPicMasterMask, 0xAF);  // IRQ 4 open
  card.set(Drive::High);
  EXPECT_EQ(m.io().inByte(kPicMasterCommand) & 0x10, 0x10);  // power-on: IRR
  m.io().outByte(kPicMasterCommand, kOcw3 | kOcw3Poll);
  EXPECT_EQ(m.io().inByte(kPicMasterCommand), 0x84);         // poll word: request on level 4
  EXPECT_EQ(m.io().inByte(kPicMasterCommand) & 0x10, 0x00);  // IRR no longer shows it
  m.io().outByte(kPicMasterCommand, kOcw3ReadIsr);
  EXPECT_EQ(m.io().inByte(kPicMasterCommand), 0x10);
  EXPECT_EQ(m.io().inByte(kPicMasterMask), 0xAF);  // data port reads IMR
  m.io().outByte(kPicMasterCommand, kNonSpecificEoi);
  EXPECT_EQ(m.io().inByte(kPicMasterCommand), 0x00);
  m.io().outByte(kPicMasterCommand, kOcw3ReadIrr);
  card.set(Drive::Low);
  card.set(Drive::High);
  EXPECT_EQ(m.io().inByte(kPicMasterCommand) & 0x10, 0x10);
  m.bus().enableInterrupts();
  EXPECT_EQ(m.serviced(4), 1u);
  EXPECT_EQ(m.io().inByte(kPicMasterCommand) & 0x10, 0x00);
}

struct ServiceCase {
  std::string name;
  uint8_t irq;
  uint8_t masterMask;
  uint8_t slaveMask;
  bool interruptsOn;
  uint64_t serviced;
  uint16_t requestsAfter;  // IRR of both chips, slave high
};

class Services : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(Services, OneRisingEdge) {
  const ServiceCase& c = GetParam();
  MachineDescription d = quietMachine();
  d.masterMask = c.masterMask;
  d.slaveMask = c.slaveMask;
  d.idleLowLines = 0xFFFF;
  Machine m(d);
  if (!c.interruptsOn)
    m.bus().disableInterrupts();
  TestDriver card(m, c.irq);
  card.set(Drive::High);
  EXPECT_EQ(m.serviced(c.irq), c.serviced);
  EXPECT_EQ(m.requests(), c.requestsAfter);
  EXPECT_EQ(m.inService(), 0u);  // the handler always sends its EOIs
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Services,
    ::testing::Values(ServiceCase{"MasterOpen", 4, 0xEF, 0xFF, true, 1, 0x0000},
                      ServiceCase{"MasterMasked", 4, 0xFF, 0xFF, true, 0, 0x0010},
                      ServiceCase{"InterruptsOff", 4, 0xEF, 0xFF, false, 0, 0x0010},
                      ServiceCase{"SlaveThroughCascade", 10, 0xFB, 0xFB, true, 1, 0x0000},
                      ServiceCase{"SlaveMaskedAtSlave", 10, 0xFB, 0xFF, true, 0, 0x0400},
                      ServiceCase{"SlaveMaskedAtMasterCascade", 10, 0xFF, 0xFB, true, 0, 0x0404},
                      ServiceCase{"Irq2PinIsNotAMasterInput", 2, 0x00, 0xFF, true, 0, 0x0000}),
    [](const auto& instance) { return instance.param.name; });

TEST(Pic, DeliversWhenMaskOpensAndWhenInterruptsComeOn) {
  MachineDescription d = quietMachine();
  d.idleLowLines = 0xFFFF;
  Machine m(d);
  TestDriver com1(m, 4), com2(m, 3), slaveCard(m, 11);
  com1.set(Drive::High);
  com2.set(Drive::High);
  slaveCard.set(Drive::High);
  EXPECT_EQ(m.requests(), 0x0818);
  m.bus().disableInterrupts();
  m.io().outByte(kPicSlaveMask, 0x00);
  m.io().outByte(kPicMasterMask, 0x00);
  EXPECT_EQ(m.serviced(3) + m.serviced(4) + m.serviced(11), 0u);
  m.bus().enableInterrupts();
  EXPECT_EQ(m.serviced(3), 1u);
  EXPECT_EQ(m.serviced(4), 1u);
  EXPECT_EQ(m.serviced(11), 1u);
  EXPECT_EQ(m.requests(), 0u);
  // Still high: an edge-triggered input asks again only after it falls.
  m.io().outByte(kPicMasterCommand, kNonSpecificEoi);
  EXPECT_EQ(m.serviced(4), 1u);
  com1.set(Drive::Low);
  com1.set(Drive::High);
  EXPECT_EQ(m.serviced(4), 2u);
}

TEST(Pic, SystemTickOnIrq0Every54ms) {
  MachineDescription d;  // BIOS masks: IRQ 0 open
  Machine m(d);
  m.scheduler().advanceTo(54 * kMillisecond);
  EXPECT_EQ(m.serviced(0), 0u);
  m.scheduler().advanceTo(55 * kMillisecond);
  EXPECT_EQ(m.serviced(0), 1u);
  m.scheduler().advanceTo(1 * kSecond);
  EXPECT_EQ(m.serviced(0), 18u);  // 1 s / 54.925 ms
}

TEST(Pic, RequestingLinesShowInIrrFromPowerOnUntilTheyFall) {
  MachineDescription d = quietMachine();
  d.requestingLines = (1u << 5) | (1u << 12);
  Machine m(d);
  // Masked at the slave: its INT stays low, so nothing reaches the master.
  EXPECT_EQ(m.requests(), (1u << 5) | (1u << 12));
  EXPECT_EQ(m.serviced(5), 0u);
  TestDriver other(m, 5);
  other.set(Drive::Low);
  EXPECT_EQ(m.requests() & (1u << 5), 0u);
  m.io().outByte(kPicSlaveMask, 0xEF);
  m.io().outByte(kPicMasterMask, 0xFB);
  EXPECT_EQ(m.serviced(12), 1u);
}

TEST(Pic, MasksAsTheBiosLeftThem) {
  Machine m(MachineDescription{});
  EXPECT_EQ(m.masterMask(), 0xB8);
  EXPECT_EQ(m.slaveMask(), 0x9D);
  EXPECT_EQ(m.io().inByte(kPicMasterMask), 0xB8);
  EXPECT_EQ(m.io().inByte(kPicSlaveMask), 0x9D);
}

// The chip on its own: priorities, fully nested blocking, EOI forms, ICWs.
TEST(Pic8259Chip, PrioritiesAndEndOfInterrupt) {
  Pic8259 pic;
  pic.reset(0, 0);
  pic.setInput(5, true);
  pic.setInput(3, true);
  EXPECT_EQ(pic.acknowledge().level, 3);
  EXPECT_FALSE(pic.interruptOutput());  // 5 is held back by 3 in service
  EXPECT_EQ(pic.isr(), 0x08);
  pic.setInput(1, true);
  EXPECT_TRUE(pic.interruptOutput());  // 1 outranks 3
  EXPECT_EQ(pic.acknowledge().level, 1);
  pic.write(false, kNonSpecificEoi);  // ends the highest in service: 1
  EXPECT_EQ(pic.isr(), 0x08);
  pic.write(false, kOcw2Eoi | kOcw2Specific | 3);
  EXPECT_EQ(pic.isr(), 0x00);
  EXPECT_EQ(pic.acknowledge().level, 5);
  pic.write(false, kOcw2Eoi | kOcw2Rotate);  // rotate: 5 becomes lowest, 6 highest
  pic.setInput(7, true);
  pic.setInput(4, true);
  EXPECT_EQ(pic.acknowledge().level, 7);
}

TEST(Pic8259Chip, Icw1ClearsMaskAndEdgesAndTakesTheSequence) {
  Pic8259 pic;
  pic.reset(0x04, 0);
  pic.setMask(0xFF);
  pic.setInput(6, true);
  EXPECT_EQ(pic.irr(), 0x40);
  pic.write(false, kIcw1 | kIcw1NeedIcw4);  // cascade, edge, ICW4 follows
  EXPECT_TRUE(pic.initializing());
  EXPECT_EQ(pic.irr(), 0x00);  // the edge must come again
  EXPECT_EQ(pic.imr(), 0x00);
  pic.write(true, 0x08);  // ICW2: vectors 08h-0Fh
  pic.write(true, 0x04);  // ICW3: slave on IR2
  pic.write(true, 0x01);  // ICW4: 8086 mode
  EXPECT_FALSE(pic.initializing());
  pic.write(true, 0xFE);  // OCW1
  EXPECT_EQ(pic.imr(), 0xFE);
  EXPECT_EQ(pic.cascadeWord(), 0x04);
  pic.setInput(6, false);
  pic.setInput(6, true);
  EXPECT_EQ(pic.irr(), 0x40);
}

TEST(Pic8259Chip, SpuriousWhenTheRequestIsGone) {
  Pic8259 pic;
  pic.reset(0, 0);
  Pic8259::Acknowledge ack = pic.acknowledge();
  EXPECT_TRUE(ack.spurious);
  EXPECT_EQ(ack.level, 7);
  EXPECT_EQ(pic.isr(), 0x00);
}

}  // namespace
}  // namespace zeltra::sim
