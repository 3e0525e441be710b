// Channel 2 of the interval timer through a scripted bus: the exact order of
// the start and the latched reading, port 0x61 kept bit for bit, and the
// tick-to-microsecond text for every possible count.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_host.h"
#include "hw/interval_timer.h"
#include "hw/pit_registers.h"
#include "report/report_writer.h"
#include "scripted_port_io.h"

namespace zeltra {
namespace {

using test::Access;
using test::in;
using test::out;

TEST(IntervalTimerTest, StartClosesGateLoadsMode4AndOpensGateKeepingOtherBits) {
  // Port 0x61 as read before each of the two read-modify-writes.
  struct Case {
    uint8_t before;
    uint8_t between;
  };
  for (Case c : {Case{0x00, 0x00}, Case{0xFF, 0xFC}, Case{0xA7, 0x30}, Case{0x5E, 0xDD}}) {
    test::ScriptedPortIo io;
    io.queue(0x61, {c.before, c.between});
    startIntervalTimer(io);
    std::vector<Access> expected = {
        in(0x61, c.before),
        out(0x61, static_cast<uint8_t>(c.before & 0xFC)),  // gate and speaker off
        out(0x43, 0xB8),                                   // channel 2, lo/hi, mode 4, binary
        out(0x42, 0x00),
        out(0x42, 0x00),
        in(0x61, c.between),
        out(0x61, static_cast<uint8_t>(c.between | 0x01)),  // gate on, all else as read
    };
    EXPECT_EQ(test::describe(io.accesses()), test::describe(expected))
        << "0x61 read as " << int(c.before) << " then " << int(c.between);
  }
}

TEST(IntervalTimerTest, ElapsedTicksLatchesThenReadsLowAndHighByte) {
  struct Case {
    uint16_t count;  // what the channel's latch holds
    uint16_t ticks;
  };
  for (Case c :
       {Case{0x0000, 0}, Case{0xFFFF, 1}, Case{0xFFFE, 2}, Case{0xFF9C, 100}, Case{0x0218, 65000},
        Case{0x0217, 65001}, Case{0x0001, 65535}, Case{0x8000, 32768}}) {
    test::ScriptedPortIo io;
    io.queue(0x42, {static_cast<uint8_t>(c.count & 0xFF), static_cast<uint8_t>(c.count >> 8)});
    EXPECT_EQ(elapsedTicks(io), c.ticks) << "count " << c.count;
    std::vector<Access> expected = {
        out(0x43, 0x80),
        in(0x42, static_cast<uint8_t>(c.count & 0xFF)),
        in(0x42, static_cast<uint8_t>(c.count >> 8)),
    };
    EXPECT_EQ(test::describe(io.accesses()), test::describe(expected));
  }
}

// The text the report writes for a value, through the real writer.
std::string written(HundredthsOfMicrosecond value) {
  test::FakeConsole console;
  test::FakeRunControl control;
  ReportWriter writer(console, control);
  writer.microseconds(value);
  writer.flush();
  return console.output;
}

// ticks * 10^6 / 1,193,180 microseconds to two decimals, rounded half up,
// in exact 64-bit arithmetic.
std::string reference(uint32_t ticks) {
  uint64_t scaled = uint64_t{ticks} * 100000000u;
  uint64_t hundredths = scaled / 1193180u;
  if (2 * (scaled % 1193180u) >= 1193180u)
    ++hundredths;
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64 ".%02" PRIu64, hundredths / 100, hundredths % 100);
  return text;
}

TEST(IntervalTimerTest, MicrosecondTextIsExactForEveryTickCount) {
  int mismatches = 0;
  for (uint32_t ticks = 0; ticks <= 0xFFFF; ++ticks) {
    std::string got = written(ticksToHundredthsOfMicrosecond(static_cast<uint16_t>(ticks)));
    if (got != reference(ticks) && ++mismatches <= 10) {
      ADD_FAILURE() << ticks << " ticks: " << got << ", exact " << reference(ticks);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(IntervalTimerTest, MicrosecondExamples) {
  struct Case {
    uint16_t ticks;
    const char* text;
  };
  for (Case c : {Case{0, "0.00"}, Case{1, "0.84"}, Case{6, "5.03"}, Case{10, "8.38"},
                 Case{12, "10.06"}, Case{2148, "1800.23"}, Case{10000, "8380.97"},
                 Case{65001, "54477.11"}, Case{65535, "54924.66"}}) {
    EXPECT_EQ(written(ticksToHundredthsOfMicrosecond(c.ticks)), c.text) << c.ticks << " ticks";
  }
}

}  // namespace
}  // namespace zeltra
