// Transmit and receive timing: THRE, TEMT and the arrival of DR at the other
// end of a plug, from the divisor and the frame format in LCR.
#include <gtest/gtest.h>

#include <cmath>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

// Virtual time of `cycles` BAUDOUT cycles (1.8432 MHz / divisor).
double cyclesNs(double cycles, uint32_t divisor) {
  return cycles * divisor * 1e9 / 1843200.0;
}

// LSR is polled once per microsecond, so a transition is seen up to one bus
// cycle late; allow that and a nanosecond of rounding.
constexpr double kPollSlack = 1001;

class TransmitTiming : public ::testing::TestWithParam<uint16_t> {};

TEST_P(TransmitTiming, ThreTemtAndTheFarEndsDataReady) {
  uint16_t divisor = GetParam();
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.plug = LoopbackPlug{};
  config.plug->txdRxd.delay = 3 * kMicrosecond;
  bench.add(config);
  bench.setDivisor(divisor);
  bench.wait(123 * kMicrosecond);  // some way into the bit clock's phase
  Time written = bench.now();
  bench.out(THR, 0x96);
  // One poll for all three bits: the first read that showed each.
  Time thre = kNever, temt = kNever, ready = kNever;
  for (int i = 0; i < 100'000 && (thre == kNever || temt == kNever || ready == kNever); ++i) {
    Time at = bench.now();
    uint8_t lsr = bench.state().lsr;
    bench.wait(kMicrosecond);
    if ((lsr & LSR_THRE) && thre == kNever)
      thre = at;
    if ((lsr & LSR_TEMT) && temt == kNever)
      temt = at;
    if ((lsr & LSR_DR) && ready == kNever)
      ready = at;
  }
  ASSERT_NE(ready, kNever);
  // tSI: THRE 16 to 32 BAUDOUT cycles after the write to an idle transmitter.
  EXPECT_GE(double(thre - written), cyclesNs(16, divisor));
  EXPECT_LE(double(thre - written), cyclesNs(32, divisor) + kPollSlack);
  // THRE half a bit into the start bit; TEMT at the end of the 10-bit frame.
  EXPECT_NEAR(double(temt - thre), cyclesNs(160 - 8, divisor), kPollSlack);
  // DR when the far end samples the stop bit, 9.5 bits after the start edge
  // arrives: start + 8 cycles (THRE) + 144 cycles + the wire's delay.
  EXPECT_NEAR(double(ready - thre), cyclesNs(144, divisor) + 3000, kPollSlack);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR);
  EXPECT_EQ(bench.in(RBR), 0x96);
}

TEST_P(TransmitTiming, ByteWaitingInThrFollowsRightAfterTheStopBit) {
  uint16_t divisor = GetParam();
  SerialBench bench;
  bench.add(portConfig(UartModel::Ns16450));
  bench.setDivisor(divisor);
  bench.out(THR, 0x01);
  Time first = bench.pollLsr(LSR_THRE, LSR_THRE);
  bench.out(THR, 0x02);
  EXPECT_EQ(bench.in(LSR) & (LSR_THRE | LSR_TEMT), 0);
  Time second = bench.pollLsr(LSR_THRE, LSR_THRE);
  EXPECT_EQ(bench.in(LSR)&LSR_TEMT, 0);
  Time empty = bench.pollLsr(LSR_TEMT, LSR_TEMT);
  EXPECT_NEAR(double(second - first), cyclesNs(160, divisor), kPollSlack);
  EXPECT_NEAR(double(empty - second), cyclesNs(152, divisor), kPollSlack);
}

INSTANTIATE_TEST_SUITE_P(Divisors, TransmitTiming, ::testing::Values(1, 12),
                         [](const auto& instance) {
                           return "Divisor" + std::to_string(instance.param);
                         });

struct FrameCase {
  const char* what;
  uint8_t lcr;
  double frameCycles;  // start + data + parity + stop, 16 cycles a bit
  uint8_t sent;
  uint8_t received;
};

constexpr FrameCase kFrames[] = {
    {"5N1", 0x00, 16 * 7, 0xFF, 0x1F},
    {"5N1.5", 0x04, 16 * 6 + 24, 0x15, 0x15},
    {"6N1", 0x01, 16 * 8, 0x2A, 0x2A},
    {"7O1", 0x0A, 16 * 10, 0x55, 0x55},
    {"8N1", 0x03, 16 * 10, 0xA5, 0xA5},
    {"8N2", 0x07, 16 * 11, 0x00, 0x00},
    {"8E1", 0x1B, 16 * 11, 0x81, 0x81},
    {"8 stick 0", 0x3B, 16 * 11, 0x7E, 0x7E},
    {"8 stick 1 2 stop", 0x2F, 16 * 12, 0xC3, 0xC3},
};

TEST(FrameFormat, LcrSetsTheFrameLengthAndTheBytesArriveIntact) {
  constexpr uint16_t kDivisor = 12;
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.what);
    SerialBench bench;
    SerialPortConfig config = portConfig(UartModel::Ns16550A);
    config.plug = LoopbackPlug{};
    bench.add(config);
    bench.out(LCR, c.lcr);
    bench.setDivisor(kDivisor);
    bench.out(THR, c.sent);
    Time thre = bench.pollLsr(LSR_THRE, LSR_THRE);
    Time temt = bench.pollLsr(LSR_TEMT, LSR_TEMT);
    EXPECT_NEAR(double(temt - thre), cyclesNs(c.frameCycles - 8, kDivisor), kPollSlack);
    ASSERT_NE(bench.pollLsr(LSR_DR, LSR_DR), kNever);
    EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR);
    EXPECT_EQ(bench.in(RBR), c.received);
  }
}

TEST(FrameFormat, BreakHoldsTxdSpacingAndArrivesAsAZeroWithBreakAndFramingError) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16450);
  config.plug = LoopbackPlug{};
  bench.add(config);
  bench.setDivisor(1);
  bench.out(LCR, 0x03 | LCR_BREAK);
  bench.wait(500 * kMicrosecond);  // several frame times spacing
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR | LSR_BI | LSR_FE);
  EXPECT_EQ(bench.in(RBR), 0x00);
  bench.wait(500 * kMicrosecond);  // one character per break, not one per frame time
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, 0);
  bench.out(LCR, 0x03);
  bench.wait(10 * kMicrosecond);
  bench.out(THR, 0x3C);  // the receiver hunts for start bits again
  ASSERT_NE(bench.pollLsr(LSR_DR, LSR_DR), kNever);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR);
  EXPECT_EQ(bench.in(RBR), 0x3C);
}

}  // namespace
}  // namespace zeltra::sim::testing
