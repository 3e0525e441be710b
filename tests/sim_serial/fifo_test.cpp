// FCR and the FIFOs: identification from IIR bits 7..6 per model, the
// 16550A's 16-byte receive FIFO with its trigger levels, overrun, resets and
// character time-out.
#include <gtest/gtest.h>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

constexpr Time kFrameAtDivisor1 = 87 * kMicrosecond;  // 10 bits at 115200 baud, rounded up

struct Identification {
  UartModel model;
  uint8_t fifoBits;  // IIR bits 7..6 after FCR = 0x01
  bool fcrKept;
};

constexpr Identification kIdentifications[] = {
    {UartModel::Ns8250, 0x00, false},
    {UartModel::Ns16450, 0x00, false},
    {UartModel::Ns16550, IIR_FIFOS_ENABLED, true},
    {UartModel::Ns16550A, IIR_FIFO_MASK, true},
};

TEST(Fifo, IdentificationFromIirAfterFcrEnable) {
  for (const Identification& c : kIdentifications) {
    SCOPED_TRACE(modelName(c.model));
    SerialBench bench;
    bench.add(portConfig(c.model));
    bench.out(FCR, FCR_ENABLE);
    EXPECT_EQ(bench.in(IIR), c.fifoBits | IIR_NO_INT);
    EXPECT_EQ(bench.state().fcr, c.fcrKept ? FCR_ENABLE : 0);
    EXPECT_EQ(bench.state().fifoEnabled, c.fcrKept);
    bench.out(FCR, 0x00);
    EXPECT_EQ(bench.in(IIR), IIR_NO_INT);
  }
}

// A port in LOOP mode at 115200 baud with its FIFOs set by `fcr`.
void loopAtFullSpeed(SerialBench& bench, UartModel model, uint8_t fcr) {
  bench.add(portConfig(model));
  bench.setDivisor(1);
  bench.out(FCR, fcr);
  bench.out(MCR, MCR_LOOP);
}

void sendLooped(SerialBench& bench, int count, uint8_t first = 0x30) {
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(bench.pollLsr(LSR_THRE, LSR_THRE, 100'000), kNever);
    bench.out(THR, static_cast<uint8_t>(first + i));
  }
  bench.wait(2 * kFrameAtDivisor1);
}

TEST(Fifo, ReceiveFifoHoldsSixteenBytesAndOverrunsOnTheSeventeenth) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ns16550A, FCR_ENABLE | FCR_CLEAR_RX | FCR_CLEAR_TX);
  sendLooped(bench, 16);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR);
  sendLooped(bench, 1, 0x7F);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR | LSR_OE);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(bench.in(RBR), 0x30 + i);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
}

TEST(Fifo, TransmitFifoTakesSixteenBytesAtOnce) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ns16550A, FCR_ENABLE);
  for (int i = 0; i < 16; ++i)
    bench.out(THR, static_cast<uint8_t>(i));
  bench.wait(17 * kFrameAtDivisor1);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(bench.in(RBR), i);
  EXPECT_EQ(bench.in(LSR) & (LSR_OE | LSR_DR), 0);
}

TEST(Fifo, WithoutWorkingFifosASecondByteOverruns) {
  for (UartModel model : {UartModel::Ns16450, UartModel::Ns16550}) {
    SCOPED_TRACE(modelName(model));
    SerialBench bench;
    loopAtFullSpeed(bench, model, FCR_ENABLE);
    sendLooped(bench, 2);
    EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR | LSR_OE);
    EXPECT_EQ(bench.in(RBR), 0x31);
  }
}

struct TriggerCase {
  uint8_t fcrBits;
  int level;
};

constexpr TriggerCase kTriggers[] = {{0x00, 1}, {0x40, 4}, {0x80, 8}, {0xC0, 14}};

TEST(Fifo, ReceivedDataInterruptAtTheTriggerLevel) {
  for (const TriggerCase& c : kTriggers) {
    SCOPED_TRACE(c.level);
    SerialBench bench;
    loopAtFullSpeed(bench, UartModel::Ns16550A, FCR_ENABLE | c.fcrBits);
    bench.out(IER, IER_ERBFI);
    sendLooped(bench, c.level - 1);
    EXPECT_EQ(bench.in(IIR), IIR_FIFO_MASK | IIR_NO_INT);
    sendLooped(bench, 1);
    EXPECT_EQ(bench.in(IIR), IIR_FIFO_MASK | IIR_ID_RDA);
    bench.in(RBR);  // one below the trigger again
    EXPECT_EQ(bench.in(IIR)&0x0F, IIR_NO_INT);
  }
}

TEST(Fifo, CharacterTimeOutAfterFourCharacterTimes) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ns16550A, FCR_ENABLE | 0x40);  // trigger at 4
  bench.out(IER, IER_ERBFI);
  bench.out(THR, 0x61);
  ASSERT_NE(bench.pollLsr(LSR_DR, LSR_DR), kNever);
  Time received = bench.now();
  EXPECT_EQ(bench.in(IIR)&0x0F, IIR_NO_INT);
  bench.out(THR, 0x62);
  bench.wait(3 * kFrameAtDivisor1);
  EXPECT_EQ(bench.in(IIR)&0x0F, IIR_NO_INT);
  // The second character restarted the timer; four characters of 86.8 us after it.
  Time timedOut = kNever;
  for (int i = 0; i < 1000 && timedOut == kNever; ++i) {
    Time at = bench.now();
    if ((bench.in(IIR)&0x0F) == IIR_ID_TIMEOUT)
      timedOut = at;
  }
  ASSERT_NE(timedOut, kNever);
  Time fourChars = 4 * 86'806;
  EXPECT_GT(timedOut, received + kFrameAtDivisor1 + fourChars - 20 * kMicrosecond);
  EXPECT_LT(timedOut, received + kFrameAtDivisor1 + fourChars + 20 * kMicrosecond);
  EXPECT_EQ(bench.in(RBR), 0x61);  // reading a character clears the time-out
  EXPECT_EQ(bench.in(IIR)&0x0F, IIR_NO_INT);
  bench.wait(400 * kMicrosecond);
  EXPECT_EQ(bench.in(IIR)&0x0F, IIR_ID_TIMEOUT);
  EXPECT_EQ(bench.in(RBR), 0x62);
  bench.wait(kMillisecond);
  EXPECT_EQ(bench.in(IIR)&0x0F, IIR_NO_INT);  // empty FIFO: no time-out
}

TEST(Fifo, ReceiverResetEmptiesTheFifo) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ns16550A, FCR_ENABLE);
  sendLooped(bench, 3);
  bench.out(FCR, FCR_ENABLE | FCR_CLEAR_RX);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
  EXPECT_EQ(bench.state().fcr, FCR_ENABLE | FCR_CLEAR_RX);
}

TEST(Fifo, SwitchingFifoModeEmptiesBothFifosAndRaisesThre) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ns16550A, 0x00);
  sendLooped(bench, 1);
  bench.out(IER, IER_ETBEI);
  bench.in(IIR);
  bench.out(FCR, FCR_ENABLE);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
  EXPECT_EQ(bench.in(IIR), IIR_FIFO_MASK | IIR_ID_THRE);
}

TEST(Fifo, FcrBitsOtherThanEnableNeedEnableSet) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ns16550A, 0x00);
  sendLooped(bench, 1);
  bench.out(FCR, FCR_CLEAR_RX);  // FIFOs off: the reset is not programmed
  EXPECT_EQ(bench.in(LSR)&LSR_DR, LSR_DR);
}

TEST(Fifo, TransmitterResetDropsBytesNotYetStarted) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ns16550A, FCR_ENABLE);
  bench.out(THR, 0x11);
  bench.out(FCR, FCR_ENABLE | FCR_CLEAR_TX);  // before the start bit
  EXPECT_EQ(bench.in(LSR) & (LSR_THRE | LSR_TEMT), LSR_THRE | LSR_TEMT);
  bench.wait(kMillisecond);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
}

}  // namespace
}  // namespace zeltra::sim::testing
