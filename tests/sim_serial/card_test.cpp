// The card's interrupt path: INTR reaches the IRQ line only through the
// driver OUT2 enables; the common design holds the line low while quiet.
#include <gtest/gtest.h>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

struct CardSide {
  CardDesign design;
  bool out2;
  bool interrupting;  // THR-empty interrupt enabled and pending
};

struct SharedLineCase {
  const char* what;
  CardSide first;
  CardSide second;
  bool level;
};

constexpr CardDesign kCommon = CardDesign::Common;
constexpr CardDesign kShareable = CardDesign::Shareable;

constexpr SharedLineCase kSharedLine[] = {
    {"nobody drives: the line floats high", {kCommon, false, false}, {kCommon, false, false}, true},
    {"common card, OUT2 on, quiet: held low",
     {kCommon, true, false},
     {kCommon, false, false},
     false},
    {"common card interrupting alone", {kCommon, true, true}, {kCommon, false, false}, true},
    {"INTR without OUT2 never reaches the line",
     {kCommon, false, true},
     {kCommon, true, false},
     false},
    {"quiet common card blocks the other's request",
     {kCommon, true, false},
     {kCommon, true, true},
     false},
    {"quiet shareable card leaves the line free",
     {kShareable, true, false},
     {kShareable, true, true},
     true},
    {"quiet common card blocks a shareable one",
     {kCommon, true, false},
     {kShareable, true, true},
     false},
    {"both shareable and quiet: the line floats",
     {kShareable, true, false},
     {kShareable, true, false},
     true},
};

void setUp(SerialBench& bench, size_t port, const CardSide& side) {
  bench.out(IER, 0x00, port);
  bench.out(MCR, side.out2 ? (MCR_OUT2 | MCR_DTR) : MCR_DTR, port);
  if (side.interrupting)
    bench.out(IER, IER_ETBEI, port);
}

TEST(SerialCard, TwoCardsOnOneLine) {
  for (const SharedLineCase& c : kSharedLine) {
    SCOPED_TRACE(c.what);
    SerialBench bench;
    SerialPortConfig first = portConfig(UartModel::Ns16550A, 0x3F8);
    first.card = c.first.design;
    SerialPortConfig second = portConfig(UartModel::Ns16450, 0x2F8);
    second.card = c.second.design;
    bench.add(first);
    bench.add(second);
    setUp(bench, 0, c.first);
    setUp(bench, 1, c.second);
    EXPECT_EQ(bench.line.level(), c.level);
  }
}

TEST(SerialCard, LineFollowsIntrWhileOut2IsOn) {
  SerialBench bench;
  bench.add(portConfig(UartModel::Ns16550A));
  std::vector<bool> levels;
  bench.line.addListener([&](bool level) { levels.push_back(level); });
  bench.out(MCR, MCR_OUT2);   // quiet: low
  bench.out(IER, IER_ETBEI);  // interrupting: high
  bench.in(IIR);              // cleared: low
  bench.out(MCR, 0x00);       // driver off: floats high
  EXPECT_EQ(levels, (std::vector<bool>{false, true, false, true}));
}

TEST(SerialCard, LoopModeHoldsTheOut2PinInactive) {
  SerialBench bench;
  bench.add(portConfig(UartModel::Ns16550A));
  bench.out(MCR, MCR_OUT2 | MCR_LOOP);
  bench.out(IER, IER_ETBEI);
  EXPECT_TRUE(bench.state().intr);
  EXPECT_TRUE(bench.line.level());  // released: the idle level
  bench.out(MCR, MCR_OUT2);
  EXPECT_TRUE(bench.line.level());  // now driven high by INTR
  bench.in(IIR);
  EXPECT_FALSE(bench.line.level());
}

TEST(SerialCard, UnwiredCardDrivesNothing) {
  SerialBench bench(/*idleLevel=*/false);
  bench.add(portConfig(UartModel::Ns16550A), /*wired=*/false);
  bench.out(MCR, MCR_OUT2);
  bench.out(IER, IER_ETBEI);
  EXPECT_TRUE(bench.state().intr);
  EXPECT_FALSE(bench.line.level());
}

TEST(SerialCard, RegistersAsFoundDriveTheLineFromPowerOn) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16450);
  config.registers.mcr = MCR_OUT2 | MCR_DTR | MCR_RTS;
  bench.add(config);
  EXPECT_FALSE(bench.line.level());  // a quiet common card with OUT2 on
}

}  // namespace
}  // namespace zeltra::sim::testing
