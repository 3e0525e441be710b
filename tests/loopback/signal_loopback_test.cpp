// The modem-signal loopback against a scripted bus: the order of the settle
// stretch and the four edges, the two kinds of wait and their 65,000-tick
// bound, the fresh MSR reading after the last edge, and the backstop.
#include <gtest/gtest.h>

#include <vector>

#include "base/port_table.h"
#include "hw/port_io.h"
#include "loopback/signal_loopback.h"
#include "loopback/timed_wait.h"
#include "scripted_port_io.h"
#include "timer_script.h"

namespace zeltra {
namespace {

using test::Access;
using test::append;
using test::in;
using test::out;
using test::queueTicks;
using test::tickReading;
using test::waitTurn;

constexpr uint16_t kBase = 0x3E8;
constexpr uint16_t kMcr = kBase + 4;
constexpr uint16_t kMsr = kBase + 6;

PortTable tableWith(uint8_t savedMcr) {
  PortTable table = {};
  table.count = 3;
  table.ports[3].present = 1;
  table.ports[3].base = kBase;
  table.ports[3].savedMcr = savedMcr;
  // Stale values from an earlier run must all be overwritten.
  table.ports[3].rtsCtsOk = table.ports[3].dtrDsrOk = 1;
  table.ports[3].dtrRiOk = table.ports[3].dtrDcdOk = 1;
  table.ports[3].dtrDelayTicks = table.ports[3].rtsDelayTicks = 4444;
  return table;
}

test::ScriptedPortIo scriptedUart() {
  test::ScriptedPortIo io;
  io.answer(0x61, test::kScriptedSystemControl);
  return io;
}

// Every wait's MSR reads, split at each interrupt-off stretch.
std::vector<std::vector<uint8_t>> msrReadsByStretch(const std::vector<Access>& accesses) {
  std::vector<std::vector<uint8_t>> stretches;
  for (const Access& a : accesses) {
    if (a.kind == Access::Cli)
      stretches.emplace_back();
    if (a.kind == Access::In && a.port == kMsr && !stretches.empty()) {
      stretches.back().push_back(a.value);
    }
  }
  return stretches;
}

TEST(SignalLoopbackTest, SettlesThenDrivesBothEdgesOfDtrAndRtsInOrder) {
  test::ScriptedPortIo io = scriptedUart();
  queueTicks(io, {120, 301});  // the settle pause
  // DTR away (savedMcr 0x0B has DTR set): DSR, RI and DCD fall together.
  io.queue(kMsr, {0xF0, 0xF0, 0x50, 0x10});
  queueTicks(io, {2, 5, 7});
  // DTR back.
  io.queue(kMsr, {0x10, 0xF0});
  queueTicks(io, {4});
  // RTS away: CTS must fall.
  io.queue(kMsr, {0xF0, 0xE0});
  queueTicks(io, {1, 3});
  // RTS back: CTS must rise; then the fresh reading.
  io.queue(kMsr, {0xF0, 0xF0});
  queueTicks(io, {9});
  PortTable table = tableWith(0x0B);
  testSignalLoopback(io, table, 3);

  std::vector<Access> expected = {test::cli(), out(kMcr, 0x0B)};
  append(expected, test::timerStart());
  append(expected, tickReading(120));
  append(expected, tickReading(301));
  append(expected, {test::sti(), test::cli(), in(kMsr, 0xF0), out(kMcr, 0x0A)});
  append(expected, test::timerStart());
  append(expected, waitTurn(kMsr, 0xF0, 2));
  append(expected, waitTurn(kMsr, 0x50, 5));  // RI still high: not yet
  append(expected, waitTurn(kMsr, 0x10, 7));
  append(expected, {test::sti(), test::cli(), in(kMsr, 0x10), out(kMcr, 0x0B)});
  append(expected, test::timerStart());
  append(expected, waitTurn(kMsr, 0xF0, 4));
  append(expected, {test::sti(), test::cli(), out(kMcr, 0x09)});
  append(expected, test::timerStart());
  append(expected, waitTurn(kMsr, 0xF0, 1));
  append(expected, waitTurn(kMsr, 0xE0, 3));
  append(expected, {test::sti(), test::cli(), out(kMcr, 0x0B)});
  append(expected, test::timerStart());
  append(expected, waitTurn(kMsr, 0xF0, 9));
  append(expected, {test::sti(), in(kMsr, 0xF0)});
  EXPECT_EQ(test::describe(io.accesses()), test::describe(expected));

  const PortState& p = table.ports[3];
  EXPECT_EQ(p.dtrDsrOk, 1);
  EXPECT_EQ(p.dtrRiOk, 1);
  EXPECT_EQ(p.dtrDcdOk, 1);
  EXPECT_EQ(p.rtsCtsOk, 1);
  EXPECT_EQ(p.dtrDelayTicks, 7);  // the larger of 7 and 4
  EXPECT_EQ(p.rtsDelayTicks, 9);  // the larger of 3 and 9
  EXPECT_TRUE(io.interruptsEnabled());
}

TEST(SignalLoopbackTest, SavedMcrWithDtrAndRtsClearMakesEveryWriteAnEdge) {
  test::ScriptedPortIo io = scriptedUart();
  io.answer(kMsr, 0x00);
  queueTicks(io, {301, 65001, 65001, 65001, 65001});
  PortTable table = tableWith(0x00);
  testSignalLoopback(io, table, 3);
  std::vector<uint8_t> mcrWrites;
  for (const Access& a : io.accesses()) {
    if (a.kind == Access::Out && a.port == kMcr)
      mcrWrites.push_back(a.value);
  }
  // Back to the saved 0x00 first (the data test left DTR and RTS on).
  EXPECT_EQ(mcrWrites, (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x02, 0x00}));
}

TEST(SignalLoopbackTest, ExactlyTheBoundDoesNotEndAWaitOneMoreDoes) {
  // savedMcr 0x02 (RTS on): the DTR inputs never move, and CTS always stands
  // at the level opposite the one each RTS wait wants.
  test::ScriptedPortIo io = scriptedUart();
  queueTicks(io, {301});
  io.queue(kMsr, std::vector<uint8_t>(8, 0x10));  // two DTR edges: snapshot and three turns
  io.queue(kMsr, {0x10, 0x10, 0x10});             // RTS off, CTS stays on
  io.queue(kMsr, {0x00, 0x00, 0x00, 0x00});       // RTS on, CTS stays off; fresh reading
  for (int edge = 0; edge < 4; ++edge)
    queueTicks(io, {64999, 65000, 65001});
  PortTable table = tableWith(0x02);
  testSignalLoopback(io, table, 3);

  auto stretches = msrReadsByStretch(io.accesses());
  ASSERT_EQ(stretches.size(), 5u);  // settle and four edges
  EXPECT_TRUE(stretches[0].empty());
  EXPECT_EQ(stretches[1].size(), 4u);  // the snapshot and three turns
  EXPECT_EQ(stretches[2].size(), 4u);
  EXPECT_EQ(stretches[3].size(), 3u);  // three turns, no snapshot
  EXPECT_EQ(stretches[4].size(), 4u);  // three turns and the fresh reading after sti
  const PortState& p = table.ports[3];
  EXPECT_EQ(p.dtrDsrOk + p.dtrRiOk + p.dtrDcdOk + p.rtsCtsOk, 0);
  EXPECT_EQ(p.dtrDelayTicks, 65001);
  EXPECT_EQ(p.rtsDelayTicks, 65001);
}

TEST(SignalLoopbackTest, LevelsDecideAfterATimeOutAndEachInputMustFollowBothEdges) {
  // savedMcr 0x01: DTR on, RTS off. DSR follows both edges; RI is stuck high
  // (passes the first edge on nothing, fails); DCD follows only the first.
  test::ScriptedPortIo io = scriptedUart();
  queueTicks(io, {301});
  io.queue(kMsr, {0xE0, 0x40, 0x40});  // DTR off: DSR and DCD fall, RI stays
  queueTicks(io, {30000, 65001});
  io.queue(kMsr, {0x40, 0x60});  // DTR on: DSR rises, DCD does not
  queueTicks(io, {65001});
  // RTS on with CTS never rising: times out; RTS back: CTS low at once.
  io.queue(kMsr, {0x60, 0x60, 0x60});
  queueTicks(io, {65000, 65123, 17});
  io.answer(kMsr, 0x60);
  PortTable table = tableWith(0x01);
  testSignalLoopback(io, table, 3);
  const PortState& p = table.ports[3];
  EXPECT_EQ(p.dtrDsrOk, 1);
  EXPECT_EQ(p.dtrRiOk, 0);
  EXPECT_EQ(p.dtrDcdOk, 0);
  EXPECT_EQ(p.rtsCtsOk, 0);
  EXPECT_EQ(p.dtrDelayTicks, 65001);
  EXPECT_EQ(p.rtsDelayTicks, 65123);  // the first edge's, larger than 17
}

TEST(SignalLoopbackTest, FreshReadingAfterTheLastEdgeDecidesCts) {
  struct Case {
    const char* name;
    uint8_t lastWaitMsr;  // the reading that ends (or times out) the last wait
    uint16_t lastTicks;
    uint8_t fresh;
    uint8_t ctsOk;
  };
  // savedMcr 0x02: RTS on; CTS has to fall and rise again.
  const Case cases[] = {
      {"wait saw CTS back, fresh reading lost it", 0x10, 8, 0x00, 0},
      {"wait timed out, fresh reading has CTS back", 0x00, 65001, 0x10, 1},
      {"both show CTS back", 0x10, 8, 0x10, 1},
  };
  for (const Case& c : cases) {
    test::ScriptedPortIo io = scriptedUart();
    queueTicks(io, {301});
    io.queue(kMsr, {0x10, 0x10, 0x10, 0x10});  // DTR edges: nothing on DSR, RI, DCD
    queueTicks(io, {65001, 65001});
    io.queue(kMsr, {0x00});  // RTS off: CTS falls at once
    queueTicks(io, {6});
    io.queue(kMsr, {c.lastWaitMsr, c.fresh});
    queueTicks(io, {c.lastTicks});
    PortTable table = tableWith(0x02);
    testSignalLoopback(io, table, 3);
    EXPECT_EQ(table.ports[3].rtsCtsOk, c.ctsOk) << c.name;
    EXPECT_EQ(table.ports[3].rtsDelayTicks, c.lastTicks) << c.name;
    EXPECT_EQ(test::describe(io.accesses().back()), test::describe(in(kMsr, c.fresh))) << c.name;
    EXPECT_EQ(io.accesses()[io.accesses().size() - 2].kind, Access::Sti) << c.name;
  }
}

// A bus whose timer channel 2 is dead: the count reads the same forever and
// the UART's inputs never move. Counts turns instead of recording, since a
// wait that only ends at its backstop makes millions of accesses.
class DeadTimerBus : public PortIo {
 public:
  explicit DeadTimerBus(uint16_t count) : count_(count) {}

  uint8_t inByte(uint16_t port) override {
    if (port == 0x42)
      return static_cast<uint8_t>(lowNext_ ? (lowNext_ = false, count_ & 0xFF)
                                           : (lowNext_ = true, count_ >> 8));
    if (port == 0x61)
      return 0x20;
    if (port == kMsr && !interruptsEnabled_)
      ++msrReads_.back();
    return 0x00;
  }
  void outByte(uint16_t port, uint8_t value) override {
    if (port == 0x43 && value == 0x80) {
      lowNext_ = true;
      ++latches_.back();
    }
  }
  void beginUninterrupted() override {
    interruptsEnabled_ = false;
    msrReads_.push_back(0);
    latches_.push_back(0);
  }
  void endUninterrupted() override { interruptsEnabled_ = true; }

  bool interruptsEnabled_ = true;
  std::vector<uint32_t> msrReads_;  // per interrupt-off stretch
  std::vector<uint32_t> latches_;   // timer readings per stretch

 private:
  uint16_t count_;
  bool lowNext_ = true;
};

TEST(SignalLoopbackTest, DeadTimerEndsEveryWaitAtItsBackstop) {
  // savedMcr 0x00 and no plug: the two DTR waits and the first RTS wait (CTS
  // wanted on) never see what they wait for; the last RTS wait ends at once.
  struct Case {
    uint16_t count;  // what the dead channel always reads
    uint32_t settleReadings;
  };
  for (Case c : {Case{0x0000, backstopTurns(kSignalSettleTicks)}, Case{0x1234, 1}}) {
    DeadTimerBus bus(c.count);
    PortTable table = tableWith(0x00);
    testSignalLoopback(bus, table, 3);
    ASSERT_EQ(bus.latches_.size(), 5u);
    EXPECT_EQ(bus.latches_[0], c.settleReadings);
    for (size_t edge = 1; edge <= 3; ++edge) {
      EXPECT_EQ(bus.latches_[edge], backstopTurns(kSignalTimeoutTicks)) << "edge " << edge;
      EXPECT_EQ(bus.msrReads_[edge], backstopTurns(kSignalTimeoutTicks) + (edge <= 2 ? 1 : 0));
    }
    EXPECT_EQ(bus.latches_[4], 1u);
    EXPECT_TRUE(bus.interruptsEnabled_);
    const PortState& p = table.ports[3];
    EXPECT_EQ(p.dtrDsrOk + p.dtrRiOk + p.dtrDcdOk + p.rtsCtsOk, 0);
    // Timed out with the tick count last read.
    uint16_t ticks = static_cast<uint16_t>(0u - c.count);
    EXPECT_EQ(p.dtrDelayTicks, ticks);
    EXPECT_EQ(p.rtsDelayTicks, ticks);
  }
}

}  // namespace
}  // namespace zeltra
