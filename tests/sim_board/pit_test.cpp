// Timer channel 2: mode 4 counting and latching in virtual time, the
// low/high byte flip-flops, the gate in port 0x61, and a dead timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/pit_registers.h"
#include "quiet_machine.h"
#include "sim/devices/pit_clock.h"
#include "sim/devices/pit_counter.h"
#include "sim/machine/machine.h"

namespace zeltra::sim {
namespace {

using test::quietMachine;

constexpr uint8_t kMode4LowOnly = kPitSelectChannel2 | kPitAccessLow | kPitMode4;
constexpr uint8_t kMode4HighOnly = kPitSelectChannel2 | kPitAccessHigh | kPitMode4;

// Time at the start of clock pulse k, plus a little, so reads fall inside it.
Time inTick(Tick k) {
  return pitTimeOfTick(k) + 100;
}

TEST(PitClock, TicksFromVirtualTime) {
  EXPECT_EQ(pitTickAt(0), 0u);
  EXPECT_EQ(pitTickAt(838), 0u);  // one pulse is 838.1 ns
  EXPECT_EQ(pitTickAt(839), 1u);
  EXPECT_EQ(pitTickAt(kSecond), kPitInputClockHz);
  EXPECT_EQ(pitTickAt(3600 * kSecond), 3600 * kPitInputClockHz);
  for (Tick k : {Tick{1}, Tick{65536}, Tick{596591}, Tick{123456789}}) {
    EXPECT_EQ(pitTickAt(pitTimeOfTick(k)), k);
    EXPECT_EQ(pitTickAt(pitTimeOfTick(k) - 1), k - 1);
  }
}

// The clock pulse at `t` by long division: the plain form of the mapping.
Tick tickByDivision(Time t) {
  constexpr uint64_t kSpan = 500 * kMillisecond;
  constexpr uint64_t kTicksPerSpan = kPitInputClockHz / 2;
  return (t / kSpan) * kTicksPerSpan + (t % kSpan) * kTicksPerSpan / kSpan;
}

TEST(PitClock, ReciprocalAgreesWithDivisionAtEveryPulseEdge) {
  // Both sides of the edges of the first million pulses, of pulses spread
  // up to the end of the reciprocal's range (2^43 ns) and past it.
  std::vector<Tick> pulses;
  for (Tick k = 1; k < 1000000; ++k)
    pulses.push_back(k);
  for (Tick k = 1000000; k < pitTickAt(Time{1} << 44); k += 1000003 + (k % 7919))
    pulses.push_back(k);
  Tick last = pitTickAt(Time{1} << 43);
  for (Tick k = last - 1000; k < last + 1000; ++k)
    pulses.push_back(k);
  for (Tick k : pulses) {
    Time edge = pitTimeOfTick(k);
    ASSERT_EQ(pitTickAt(edge), k) << edge;
    ASSERT_EQ(pitTickAt(edge - 1), k - 1) << edge;
    ASSERT_EQ(tickByDivision(edge), k) << edge;
    ASSERT_EQ(tickByDivision(edge - 1), k - 1) << edge;
  }
  // And between the edges, at times of no particular shape.
  uint64_t t = 1;
  for (int i = 0; i < 1000000; ++i) {
    t = t * 6364136223846793005u + 1442695040888963407u;
    Time at = t >> 20;  // up to 2^44 ns
    ASSERT_EQ(pitTickAt(at), tickByDivision(at)) << at;
  }
}

struct Mode4Case {
  std::string name;
  uint16_t count;
  bool gate;
  Tick readAt;  // pulses after the one in which the count was written
  uint16_t expected;
};

class Mode4 : public ::testing::TestWithParam<Mode4Case> {};

TEST_P(Mode4, CountAfterPulses) {
  const Mode4Case& c = GetParam();
  PitCounter counter;
  counter.program(3, 0x1234, false, 0);
  const Tick written = 10;
  counter.control(kPitChannel2Mode4, inTick(written));
  counter.setGate(c.gate, inTick(written));
  counter.write(static_cast<uint8_t>(c.count), inTick(written));
  counter.write(static_cast<uint8_t>(c.count >> 8), inTick(written));
  EXPECT_EQ(counter.count(inTick(written + c.readAt)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mode4,
    ::testing::Values(
        // The count is loaded on the pulse after the write; that pulse does
        // not count, each later one does.
        Mode4Case{"SamePulseStillOld", 100, true, 0, 0x1234},
        Mode4Case{"LoadedOnNextPulse", 100, true, 1, 100},
        Mode4Case{"CountsDown", 100, true, 5, 96}, Mode4Case{"ReachesZero", 100, true, 101, 0},
        Mode4Case{"WrapsThroughFFFF", 100, true, 102, 0xFFFF},
        Mode4Case{"ZeroStandsFor65536", 0, true, 2, 0xFFFF},
        Mode4Case{"ZeroAfterAFullPeriodPlus100", 0, true, 1 + 65536 + 100, 65436},
        Mode4Case{"GateLowLoadsButHolds", 100, false, 50, 100}),
    [](const auto& instance) { return instance.param.name; });

TEST(PitCounter, GateLowInhibitsCountingAndHighResumes) {
  PitCounter counter;
  counter.program(3, 0, false, 0);
  counter.control(kPitChannel2Mode4, inTick(0));
  counter.write(0, inTick(0));
  counter.write(0, inTick(0));  // 65,536 loaded at pulse 1, gate closed
  counter.setGate(true, inTick(10));
  EXPECT_EQ(counter.count(inTick(10)), 0);
  EXPECT_EQ(counter.count(inTick(11)), 0xFFFF);
  EXPECT_EQ(counter.count(inTick(30)), 65536 - 20);
  counter.setGate(false, inTick(30));
  EXPECT_EQ(counter.count(inTick(500)), 65536 - 20);
  counter.setGate(true, inTick(500));
  EXPECT_EQ(counter.count(inTick(505)), 65536 - 25);
}

TEST(PitCounter, Mode4OutputStrobesOncePulseAtZero) {
  PitCounter counter;
  counter.program(3, 0, true, 0);
  counter.control(kPitChannel2Mode4, inTick(0));
  EXPECT_TRUE(counter.output(inTick(0)));
  counter.write(3, inTick(0));
  counter.write(0, inTick(0));
  EXPECT_TRUE(counter.output(inTick(3)));
  EXPECT_FALSE(counter.output(inTick(4)));  // count 0
  EXPECT_TRUE(counter.output(inTick(5)));
  EXPECT_TRUE(counter.output(inTick(4 + 65536)));  // no second strobe
}

TEST(PitCounter, LatchHoldsUntilBothBytesAreRead) {
  PitCounter counter;
  counter.program(3, 0, true, 0);
  counter.control(kPitChannel2Mode4, inTick(0));
  counter.write(0x00, inTick(0));
  counter.write(0x10, inTick(0));                    // 0x1000 at pulse 1
  counter.control(kPitLatchChannel2, inTick(0x11));  // count 0x1000 - 0x10
  counter.control(kPitLatchChannel2, inTick(0x40));  // ignored: latch not read yet
  EXPECT_EQ(counter.read(inTick(0x50)), 0xF0);
  EXPECT_EQ(counter.read(inTick(0x60)), 0x0F);
  // Unlatched reads follow the counter, low byte then high byte.
  EXPECT_EQ(counter.read(inTick(0x101)), 0x00);
  EXPECT_EQ(counter.read(inTick(0x101)), 0x0F);
}

TEST(PitCounter, ReadAndWriteFlipFlopsAreSeparate) {
  PitCounter counter;
  counter.program(3, 0, false, 0);  // gate closed: the count stands still
  counter.control(kPitChannel2Mode4, inTick(0));
  counter.write(0x34, inTick(0));
  counter.write(0x12, inTick(0));
  EXPECT_EQ(counter.read(inTick(2)), 0x34);
  counter.write(0x78, inTick(2));  // new low byte between the two reads
  EXPECT_EQ(counter.read(inTick(2)), 0x12);
  counter.write(0x56, inTick(2));
  EXPECT_EQ(counter.count(inTick(3)), 0x5678);
}

struct SingleByteCase {
  std::string name;
  uint8_t controlWord;
  uint8_t written;
  uint16_t loaded;
};

class SingleByteAccess : public ::testing::TestWithParam<SingleByteCase> {};

TEST_P(SingleByteAccess, WritesAndReadsOneByte) {
  const SingleByteCase& c = GetParam();
  PitCounter counter;
  counter.program(3, 0, false, 0);
  counter.control(c.controlWord, inTick(0));
  counter.write(c.written, inTick(0));
  EXPECT_EQ(counter.count(inTick(1)), c.loaded);
  EXPECT_EQ(counter.read(inTick(1)), c.written);
  EXPECT_EQ(counter.read(inTick(1)), c.written);  // no flip-flop in one-byte modes
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleByteAccess,
                         ::testing::Values(SingleByteCase{"LowOnly", kMode4LowOnly, 0x42, 0x0042},
                                           SingleByteCase{"HighOnly", kMode4HighOnly, 0x42,
                                                          0x4200}),
                         [](const auto& instance) { return instance.param.name; });

TEST(PitCounter, ReadBackLatchesStatusThenCount) {
  PitCounter counter;
  counter.program(3, 0, false, 0);
  counter.control(kPitChannel2Mode4, inTick(0));
  EXPECT_TRUE(counter.output(inTick(0)));
  counter.readBack(true, true, inTick(0));
  // OUT high, null count (no count loaded yet), low/high access, mode 4, binary.
  EXPECT_EQ(counter.read(inTick(0)), 0xF8);
  counter.write(0x22, inTick(1));
  counter.write(0x11, inTick(1));
  counter.readBack(false, true, inTick(5));
  EXPECT_EQ(counter.read(inTick(5)) & 0x40, 0x00);  // loaded: null count clear
}

TEST(PitCounter, SquareWaveCountsByTwoAndHalvesTheOutput) {
  PitCounter counter;
  counter.program(3, 8, true, 0);  // loaded at pulse 0
  const uint16_t counts[] = {8, 6, 4, 2, 8, 6, 4, 2, 8};
  const bool outputs[] = {true, true, true, true, false, false, false, false, true};
  for (Tick k = 0; k < 9; ++k) {
    EXPECT_EQ(counter.count(inTick(k)), counts[k]) << k;
    EXPECT_EQ(counter.output(inTick(k)), outputs[k]) << k;
  }
  counter.setGate(false, inTick(9));
  EXPECT_TRUE(counter.output(inTick(9)));  // a closed gate sets OUT high at once
}

// The diagnostic's start and reading sequence on the whole machine.
uint16_t startAndMeasure(Machine& m, Time wait) {
  PortIo& io = m.io();
  io.outByte(kSystemControlPort, io.inByte(kSystemControlPort) & 0xFC);
  io.outByte(kPitControl, kPitChannel2Mode4);
  io.outByte(kPitChannel2, 0);
  io.outByte(kPitChannel2, 0);
  io.outByte(kSystemControlPort, (io.inByte(kSystemControlPort) & 0xFC) | kSysTimer2Gate);
  m.scheduler().advanceTo(m.now() + wait);
  io.outByte(kPitControl, kPitLatchChannel2);
  uint8_t low = io.inByte(kPitChannel2);
  uint8_t high = io.inByte(kPitChannel2);
  return static_cast<uint16_t>(0x10000 - (low | high << 8));
}

TEST(PitOnMachine, ElapsedTicksFollowVirtualTime) {
  Machine m(quietMachine());
  // A reading straight after the start: a few pulses of bus cycles.
  EXPECT_LE(startAndMeasure(m, 0), 3);
  uint16_t ms = startAndMeasure(m, kMillisecond);
  EXPECT_GE(ms, 1193);
  EXPECT_LE(ms, 1196);
  // 65,536 + 100 pulses read as 100 (and the bus cycles).
  uint16_t wrapped = startAndMeasure(m, pitTimeOfTick(65536 + 100));
  EXPECT_GE(wrapped, 100);
  EXPECT_LE(wrapped, 103);
}

TEST(PitOnMachine, DeadTimerNeverChanges) {
  MachineDescription d = quietMachine();
  d.timerCounts = false;
  Machine m(d);
  uint16_t first = startAndMeasure(m, 0);
  EXPECT_EQ(startAndMeasure(m, kMillisecond), first);
  EXPECT_EQ(startAndMeasure(m, 50 * kMillisecond), first);
}

}  // namespace
}  // namespace zeltra::sim
