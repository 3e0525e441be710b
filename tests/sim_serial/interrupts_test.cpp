// IIR: the priorities of the four interrupt sources and the rules of the
// THR-empty interrupt, for every model.
#include <gtest/gtest.h>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

constexpr uint8_t kIdBits = IIR_NO_INT | IIR_ID_MASK;

// A port in LOOP mode at 115200 baud with every source active: a modem-status
// delta (RTS looped to CTS), a received byte overrun by a second one (line
// status and data available) and THR empty.
void raiseEverySource(SerialBench& bench) {
  bench.setDivisor(1);
  bench.out(MCR, MCR_LOOP | MCR_RTS);
  bench.out(THR, 0x41);
  bench.wait(20 * kMicrosecond);  // moved to the shifter: THR is free
  bench.out(THR, 0x42);
  bench.wait(300 * kMicrosecond);
}

struct PriorityCase {
  uint8_t ier;
  uint8_t iir;
};

constexpr PriorityCase kPriorities[] = {
    {IER_ERBFI | IER_ETBEI | IER_ELSI | IER_EDSSI, IIR_ID_LINE},
    {IER_ELSI | IER_EDSSI, IIR_ID_LINE},
    {IER_ERBFI | IER_ETBEI | IER_EDSSI, IIR_ID_RDA},
    {IER_ERBFI, IIR_ID_RDA},
    {IER_ETBEI | IER_EDSSI, IIR_ID_THRE},
    {IER_EDSSI, IIR_ID_MODEM},
    {0x00, IIR_NO_INT},
};

class InterruptsPerModel : public ::testing::TestWithParam<ModelFacts> {};

TEST_P(InterruptsPerModel, IirReportsTheHighestEnabledSource) {
  for (const PriorityCase& c : kPriorities) {
    SCOPED_TRACE(::testing::Message() << "IER " << int{c.ier});
    SerialBench bench;
    bench.add(portConfig(GetParam().model));
    raiseEverySource(bench);
    bench.out(IER, c.ier);
    EXPECT_EQ(bench.state().intr, c.iir != IIR_NO_INT);
    EXPECT_EQ(bench.in(IIR)&kIdBits, c.iir);
  }
}

TEST_P(InterruptsPerModel, EachSourceClearsTheWayItsDataSheetSays) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  raiseEverySource(bench);
  bench.out(IER, IER_ERBFI | IER_ETBEI | IER_ELSI | IER_EDSSI);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_LINE);
  bench.in(LSR);  // clears the overrun
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_RDA);
  EXPECT_EQ(bench.in(RBR), 0x42);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_THRE);  // this read clears THR empty
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_MODEM);
  bench.in(MSR);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_NO_INT);
  EXPECT_FALSE(bench.state().intr);
}

TEST_P(InterruptsPerModel, EnablingThreWithThrEmptyRaisesItAndAnIirReadClearsIt) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.out(IER, IER_ETBEI);
  EXPECT_TRUE(bench.state().intr);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_THRE);
  EXPECT_FALSE(bench.state().intr);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_NO_INT);
  bench.out(IER, 0x00);
  bench.out(IER, IER_ETBEI);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_THRE);
}

TEST_P(InterruptsPerModel, OnlyThe8250RaisesThreOnAnIerWriteThatKeepsEtbei) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.out(IER, IER_ETBEI);
  bench.in(IIR);
  bench.out(IER, IER_ETBEI | IER_EDSSI);
  uint8_t want = GetParam().threOnEveryIerWrite ? IIR_ID_THRE : IIR_NO_INT;
  EXPECT_EQ(bench.in(IIR)&kIdBits, want);
}

TEST_P(InterruptsPerModel, ThrWriteClearsThreAndTheTransferToTheShifterRaisesItAgain) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.setDivisor(1);
  bench.out(IER, IER_ETBEI);
  EXPECT_TRUE(bench.state().intr);
  bench.out(THR, 0x55);
  EXPECT_FALSE(bench.state().intr);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_NO_INT);
  bench.wait(20 * kMicrosecond);  // 32 BAUDOUT cycles at divisor 1 are 17.4 us
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_THRE);
}

TEST_P(InterruptsPerModel, EnablingThreWhileThrIsFullWaitsForTheTransfer) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.setDivisor(1);
  bench.out(THR, 0x55);
  bench.out(IER, IER_ETBEI);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_NO_INT);
  bench.wait(20 * kMicrosecond);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_THRE);
}

TEST_P(InterruptsPerModel, IirReadWhileAHigherSourceIsReportedLeavesThrePending) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.setDivisor(1);
  bench.out(MCR, MCR_LOOP);
  bench.out(THR, 0x33);
  bench.wait(200 * kMicrosecond);
  bench.out(IER, IER_ERBFI | IER_ETBEI);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_RDA);
  EXPECT_EQ(bench.in(RBR), 0x33);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_ID_THRE);
}

TEST_P(InterruptsPerModel, DisablingASourceDropsIntrAtOnce) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.out(IER, IER_ETBEI);
  EXPECT_TRUE(bench.state().intr);
  bench.out(IER, 0x00);
  EXPECT_FALSE(bench.state().intr);
  EXPECT_EQ(bench.in(IIR)&kIdBits, IIR_NO_INT);
}

INSTANTIATE_TEST_SUITE_P(Models, InterruptsPerModel, ::testing::ValuesIn(kModelFacts),
                         modelTestName);

}  // namespace
}  // namespace zeltra::sim::testing
