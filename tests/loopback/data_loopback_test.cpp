// The echoed test byte and the baud sweep against a scripted bus: the order
// of accesses, the LSR rule, the 10,000-tick bound and the backstop.
#include <gtest/gtest.h>

#include <vector>

#include "base/port_table.h"
#include "hw/port_io.h"
#include "loopback/data_loopback.h"
#include "loopback/timed_wait.h"
#include "scripted_port_io.h"
#include "timer_script.h"
#include "uart/uart_presence.h"

namespace zeltra {
namespace {

using test::Access;
using test::append;
using test::in;
using test::out;
using test::queueTicks;
using test::waitTurn;

constexpr uint16_t kBase = 0x2F8;
constexpr uint16_t kLsr = kBase + 5;
// LSR of an idle UART with nothing received: THRE and TEMT.
constexpr uint8_t kNothingReceived = 0x60;

// What writeDivisor does on its own, whatever the presence code makes of it.
std::vector<Access> divisorWrite(uint16_t divisor) {
  test::ScriptedPortIo io;
  io.answer(kBase + 3, 0x03);
  writeDivisor(io, kBase, divisor);
  return io.accesses();
}

test::ScriptedPortIo scriptedUart() {
  test::ScriptedPortIo io;
  io.answer(0x61, test::kScriptedSystemControl);
  io.answer(kBase + 3, 0x03);  // LCR: 8N1
  return io;
}

TEST(EchoTestByteTest, SendsThenPollsLsrAndTimerThenReadsTheByte) {
  test::ScriptedPortIo io = scriptedUart();
  io.queue(kLsr, {kNothingReceived, 0x60, 0x61});
  queueTicks(io, {5, 9});
  io.queue(kBase, {0x00});
  EXPECT_TRUE(echoTestByte(io, kBase, 12));

  std::vector<Access> expected = divisorWrite(12);
  append(expected, {in(kLsr, kNothingReceived)});  // the receiver is empty
  append(expected, {test::cli(), out(kBase, 0x00)});
  append(expected, test::timerStart());
  append(expected, waitTurn(kLsr, 0x60, 5));
  append(expected, waitTurn(kLsr, 0x61, 9));  // DR alone; THRE and TEMT do not matter
  append(expected, {test::sti(), in(kBase, 0x00)});
  EXPECT_EQ(test::describe(io.accesses()), test::describe(expected));
  EXPECT_TRUE(io.interruptsEnabled());
}

// Characters waiting in the receiver before the byte is sent are read and
// dropped first, at most as many as the deepest FIFO holds (64): the echo is
// the only character that can end the wait.
TEST(EchoTestByteTest, EmptiesTheReceiverBeforeSending) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lsr;  // the receiver as the drain reads it
    int rbrReads;
  };
  const std::vector<uint8_t> full(kReceiverDrainReads, 0x61);
  std::vector<uint8_t> full16550A(16, 0x61);
  full16550A.push_back(0x60);  // then empty
  const Case cases[] = {
      {"empty", {0x60}, 0},
      {"one character", {0x61, 0x60}, 1},
      {"two, the second overrun", {0x63, 0x61, 0x60}, 2},
      {"a full 16550A FIFO", full16550A, 16},
      {"a full 64-byte FIFO, or DR that never clears: 64 reads", full, 64},
  };
  for (const Case& c : cases) {
    test::ScriptedPortIo io = scriptedUart();
    io.queue(kLsr, c.lsr);
    io.queue(kLsr, {0x61});  // the echo
    queueTicks(io, {90});
    io.queue(kBase, std::vector<uint8_t>(static_cast<size_t>(c.rbrReads), 0x41));
    io.queue(kBase, {0x00});
    EXPECT_TRUE(echoTestByte(io, kBase, 1)) << c.name;

    std::vector<Access> expected = divisorWrite(1);
    size_t drained = 0;
    for (int k = 0; k < c.rbrReads; ++k) {
      append(expected, {in(kLsr, c.lsr[drained++]), in(kBase, 0x41)});
    }
    if (drained < kReceiverDrainReads)
      append(expected, {in(kLsr, c.lsr[drained])});  // nothing more waiting
    append(expected, {test::cli(), out(kBase, 0x00)});
    append(expected, test::timerStart());
    append(expected, waitTurn(kLsr, 0x61, 90));
    append(expected, {test::sti(), in(kBase, 0x00)});
    EXPECT_EQ(test::describe(io.accesses()), test::describe(expected)) << c.name;
  }
}

TEST(EchoTestByteTest, LsrRuleBoundAndReceivedByte) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lsr;  // one per turn
    std::initializer_list<uint16_t> ticks;
    uint8_t received;  // RBR, if it is read
    bool passes;
    bool readsRbr;
  };
  const Case cases[] = {
      // An error reading does not end the wait; the next one (errors
      // cleared by the read) shows DR alone, and the damaged byte fails.
      {"DR with overrun waits on and fails", {0x03, 0x01}, {1, 2}, 0x00, false, true},
      {"DR with parity error waits on and fails", {0x05, 0x01}, {1, 2}, 0x00, false, true},
      {"DR with framing error waits on and fails",
       {0x09, 0x00, 0x01},
       {1, 2, 3},
       0x00,
       false,
       true},
      {"DR with break waits on and fails", {0x19, 0x61}, {1, 2}, 0x00, false, true},
      {"an error bit without DR damages nothing", {0x08, 0x01}, {1, 2}, 0x00, true, true},
      {"FIFO error bit is not a receive error", {0x81}, {1}, 0x00, true, true},
      {"exactly the bound does not end the wait", {0x00, 0x00}, {10000, 10001}, 0x00, false, false},
      {"DR at exactly the bound passes", {0x00, 0x01}, {10000, 10000}, 0x00, true, true},
      {"DR with the first reading above the bound fails",
       {0x00, 0x01},
       {9999, 10001},
       0x00,
       false,
       false},
      {"DR with an error up to the bound times out",
       {0x09, 0x09},
       {10000, 10001},
       0x00,
       false,
       false},
      {"a byte other than 0x00 fails", {0x01}, {40}, 0x80, false, true},
  };
  for (const Case& c : cases) {
    test::ScriptedPortIo io = scriptedUart();
    io.queue(kLsr, {kNothingReceived});
    io.queue(kLsr, c.lsr);
    queueTicks(io, c.ticks);
    io.queue(kBase, {c.received});
    EXPECT_EQ(echoTestByte(io, kBase, 1), c.passes) << c.name;
    int lsrReads = 0;
    int rbrReads = 0;
    for (const Access& a : io.accesses()) {
      if (a.kind == Access::In && a.port == kLsr)
        ++lsrReads;
      if (a.kind == Access::In && a.port == kBase)
        ++rbrReads;
    }
    EXPECT_EQ(lsrReads, 1 + static_cast<int>(c.lsr.size())) << c.name;
    EXPECT_EQ(rbrReads, c.readsRbr ? 1 : 0) << c.name;
    EXPECT_EQ(io.accesses().back().kind, c.readsRbr ? Access::In : Access::Sti) << c.name;
  }
}

TEST(EchoTestByteTest, DeadTimerEndsAtTheBackstopAsATimeOut) {
  // Channel 2 never counts: every reading shows the same count.
  for (uint16_t count : {uint16_t{0x0000}, uint16_t{0xE000}}) {
    test::ScriptedPortIo io = scriptedUart();
    io.answer(0x42, static_cast<uint8_t>(count));  // low and high byte alike
    io.answer(kLsr, 0x60);                         // nothing ever arrives
    EXPECT_FALSE(echoTestByte(io, kBase, 48));
    uint32_t lsrReads = 0;
    for (const Access& a : io.accesses()) {
      if (a.kind == Access::In && a.port == kLsr)
        ++lsrReads;
    }
    EXPECT_EQ(lsrReads, 1 + backstopTurns(kDataTimeoutTicks));  // with the empty receiver's
    EXPECT_EQ(io.accesses().back().kind, Access::Sti);
  }
}

// The divisors written to the latch, in order: DLL and DLM written while
// LCR has DLAB set.
std::vector<uint16_t> divisorsWritten(const std::vector<Access>& accesses) {
  std::vector<uint16_t> divisors;
  bool dlab = false;
  uint16_t latch = 0;
  for (const Access& a : accesses) {
    if (a.kind != Access::Out)
      continue;
    if (a.port == kBase + 3) {
      bool set = (a.value & 0x80) != 0;
      if (dlab && !set)
        divisors.push_back(latch);
      dlab = set;
    } else if (dlab && a.port == kBase) {
      latch = static_cast<uint16_t>((latch & 0xFF00) | a.value);
    } else if (dlab && a.port == kBase + 1) {
      latch = static_cast<uint16_t>((latch & 0x00FF) | a.value << 8);
    }
  }
  return divisors;
}

// Queues one step of the sweep: the byte comes back as `byte` at once, or
// nothing comes back before the bound.
void scriptStep(test::ScriptedPortIo& io, bool arrives, uint8_t byte = 0x00) {
  io.queue(kLsr, {kNothingReceived});
  if (arrives) {
    io.queue(kLsr, {0x61});
    queueTicks(io, {90});
    io.queue(kBase, {byte});
  } else {
    io.queue(kLsr, {0x60});
    queueTicks(io, {10001});
  }
}

TEST(DataLoopbackTest, SweepStopsAtTheFirstPassingDivisor) {
  struct Case {
    const char* name;
    bool pretest;
    int failingSteps;  // sweep steps that fail before one passes (7: none passes)
    uint16_t divisor;
  };
  const Case cases[] = {
      {"no plug: pre-test fails, no sweep", false, 0, 0}, {"passes at 115200", true, 0, 1},
      {"fails at 115200, passes at 57600", true, 1, 2},   {"passes at 1800 only", true, 6, 64},
      {"pre-test passes, every step fails", true, 7, 0},
  };
  for (const Case& c : cases) {
    test::ScriptedPortIo io = scriptedUart();
    scriptStep(io, c.pretest);
    for (int k = 0; k < c.failingSteps; ++k)
      scriptStep(io, k % 2 == 0, 0xFF);
    if (c.pretest && c.failingSteps < 7)
      scriptStep(io, true);
    PortTable table = {};
    table.count = 2;
    table.ports[2].present = 1;
    table.ports[2].base = kBase;
    table.ports[2].savedMcr = 0x0B;
    testDataLoopback(io, table, 2);

    EXPECT_EQ(table.ports[2].loopbackDivisor, c.divisor) << c.name;
    EXPECT_EQ(test::describe(io.accesses().front()), test::describe(out(kBase + 4, 0x03)))
        << c.name;
    std::vector<uint16_t> expected = {48};
    int sweepSteps = c.pretest ? (c.failingSteps < 7 ? c.failingSteps + 1 : 7) : 0;
    for (int k = 0; k < sweepSteps; ++k)
      expected.push_back(static_cast<uint16_t>(1 << k));
    EXPECT_EQ(divisorsWritten(io.accesses()), expected) << c.name;
    int starts = 0;
    for (const Access& a : io.accesses()) {
      if (a == out(0x43, 0xB8))
        ++starts;  // every step starts the timer once
    }
    EXPECT_EQ(starts, static_cast<int>(expected.size())) << c.name;
    EXPECT_TRUE(io.interruptsEnabled());
  }
}

}  // namespace
}  // namespace zeltra
