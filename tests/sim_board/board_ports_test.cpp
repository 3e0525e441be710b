// Port 0x61, the parallel-port status registers, the game port, the delay
// port and the floating bus.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hw/board_ports.h"
#include "hw/pit_registers.h"
#include "quiet_machine.h"
#include "sim/devices/pit_clock.h"
#include "sim/machine/machine.h"

namespace zeltra::sim {
namespace {

using test::quietMachine;

TEST(SystemControlPort, WritableBitsReadBackStatusBitsIgnoreWrites) {
  MachineDescription d = quietMachine();
  d.systemControl = 0x0C;
  Machine m(d);
  EXPECT_EQ(m.systemControl() & 0x0F, 0x0C);
  m.io().outByte(kSystemControlPort, 0xF3);
  uint8_t value = m.io().inByte(kSystemControlPort);
  EXPECT_EQ(value & 0x0F, 0x03);
  EXPECT_EQ(value & (kSysChannelCheck | kSysParityCheck), 0);
}

TEST(SystemControlPort, RefreshBitToggles) {
  Machine m(quietMachine());
  uint8_t seen = 0;
  int changes = 0;
  uint8_t last = m.systemControl() & kSysRefreshToggle;
  for (int i = 0; i < 150; ++i) {  // 150 µs: about ten refresh requests
    uint8_t bit = m.io().inByte(kSystemControlPort) & kSysRefreshToggle;
    seen |= bit ? 2 : 1;
    if (bit != last)
      ++changes;
    last = bit;
  }
  EXPECT_EQ(seen, 3);
  EXPECT_GE(changes, 9);
  EXPECT_LE(changes, 11);
}

TEST(SystemControlPort, Bit5IsChannel2Output) {
  Machine m(quietMachine());
  PortIo& io = m.io();
  io.outByte(kSystemControlPort, kSysTimer2Gate);
  io.outByte(kPitControl, kPitChannel2Mode4);
  EXPECT_TRUE(m.systemControl() & kSysTimer2Output);  // mode 4: OUT high
  io.outByte(kPitChannel2, 50);
  io.outByte(kPitChannel2, 0);
  Time written = m.now();
  // OUT goes low for one pulse when the count reaches zero, 51 pulses on.
  Tick load = pitTickAt(written - kMicrosecond) + 1;
  m.scheduler().advanceTo(pitTimeOfTick(load + 50) + 1);
  EXPECT_FALSE(m.systemControl() & kSysTimer2Output);
  m.scheduler().advanceTo(pitTimeOfTick(load + 51) + 1);
  EXPECT_TRUE(m.systemControl() & kSysTimer2Output);
}

struct ParallelCase {
  std::string name;
  bool printer;
  std::optional<uint8_t> status;
  uint8_t expected;
};

class ParallelStatus : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(ParallelStatus, AtLpt2) {
  MachineDescription d = quietMachine();
  d.parallelPorts.push_back({kLpt2Base, GetParam().printer, GetParam().status});
  Machine m(d);
  EXPECT_EQ(m.io().inByte(kLpt2Base + kLptStatusOffset), GetParam().expected);
  EXPECT_EQ(m.io().inByte(kLpt1Base + kLptStatusOffset), 0xFF);  // not fitted
  EXPECT_EQ(m.io().inByte(kLpt3Base + kLptStatusOffset), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelStatus,
                         ::testing::Values(ParallelCase{"NoPrinter", false, std::nullopt, 0x7F},
                                           ParallelCase{"PrinterReady", true, std::nullopt, 0xDF},
                                           ParallelCase{"FixedStatus", true, 0x00, 0x00}),
                         [](const auto& instance) { return instance.param.name; });

struct GameCase {
  std::string name;
  std::optional<GamePortConfig> card;
  bool fire;
  Time readAfter;
  uint8_t expected;
};

GamePortConfig stick(Time x, Time y, uint8_t buttons = 0) {
  GamePortConfig config;
  config.axisTime[0] = x;
  config.axisTime[1] = y;
  config.axisTime[2] = 0;  // no second stick
  config.axisTime[3] = 0;
  config.buttonsPressed = buttons;
  return config;
}

GamePortConfig noJoystick() {
  GamePortConfig config;
  config.joystick = false;
  return config;
}

class GamePortReads : public ::testing::TestWithParam<GameCase> {};

TEST_P(GamePortReads, AfterOneShot) {
  const GameCase& c = GetParam();
  MachineDescription d = quietMachine();
  d.gamePort = c.card;
  Machine m(d);
  if (c.fire)
    m.io().outByte(kGamePort, 0x00);
  m.scheduler().advanceTo(m.now() + c.readAfter);
  EXPECT_EQ(m.io().inByte(kGamePort), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GamePortReads,
    ::testing::Values(
        GameCase{"IdleBeforeAnyWrite", stick(100'000, 200'000), false, 0, 0xF0},
        GameCase{"AllTimingRightAfterWrite", stick(100'000, 200'000), true, 0, 0xFF},
        GameCase{"XDoneYTiming", stick(100'000, 200'000), true, 150'000, 0xFE},
        GameCase{"BothDoneSecondStickNever", stick(100'000, 200'000), true, 250'000, 0xFC},
        GameCase{"ButtonsPressedReadZero", stick(100'000, 200'000, 0x5), true, 250'000, 0xAC},
        GameCase{"NoJoystickNeverTimesOut", noJoystick(), true, kSecond, 0xFF},
        GameCase{"NoCardFloats", std::nullopt, true, 0, 0xFF}),
    [](const auto& instance) { return instance.param.name; });

TEST(GamePort, WriteWhileTimingDoesNotRetrigger) {
  MachineDescription d = quietMachine();
  d.gamePort = stick(100'000, 100'000);
  Machine m(d);
  m.io().outByte(kGamePort, 0);
  m.scheduler().advanceTo(90'000);
  m.io().outByte(kGamePort, 0);
  m.scheduler().advanceTo(101'000);
  EXPECT_EQ(m.io().inByte(kGamePort), 0xFC);
}

TEST(Bus, FloatingValueDelayPortAndBusTime) {
  MachineDescription d = quietMachine();
  d.floatingBus = 0x00;
  d.busTime = 700;
  Machine m(d);
  EXPECT_EQ(m.io().inByte(0x3E8), 0x00);
  m.io().outByte(kIoDelayPort, 0x55);
  EXPECT_EQ(m.io().inByte(kIoDelayPort), 0x00);
  EXPECT_EQ(m.now(), 3 * 700u);
  EXPECT_EQ(m.bus().accesses(), 3u);
}

TEST(Bus, InterruptFlagDoesNotNest) {
  Machine m(quietMachine());
  m.bus().disableInterrupts();
  m.bus().disableInterrupts();
  EXPECT_FALSE(m.interruptsEnabled());
  m.bus().enableInterrupts();
  EXPECT_TRUE(m.interruptsEnabled());
}

}  // namespace
}  // namespace zeltra::sim
