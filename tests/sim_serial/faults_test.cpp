// UART faults: vanishing and appearing at a virtual time, an IIR that always
// shows a pending interrupt, a register stuck at a value.
#include <gtest/gtest.h>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

TEST(UartFaults, VanishedUartReadsAsTheFloatingBusAndIgnoresWrites) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.faults.vanishAt = 100 * kMicrosecond;
  bench.add(config);
  bench.out(SCR, 0x42);
  EXPECT_EQ(bench.in(SCR), 0x42);
  EXPECT_TRUE(bench.state().answering);
  bench.wait(100 * kMicrosecond);
  EXPECT_FALSE(bench.state().answering);
  for (uint8_t offset = 0; offset < 8; ++offset)
    EXPECT_EQ(bench.in(offset), 0xFF) << int{offset};
  bench.out(SCR, 0x17);
  bench.out(LCR, 0x80);
  EXPECT_EQ(bench.state().scr, 0x42);
  EXPECT_EQ(bench.state().lcr, 0x03);
}

TEST(UartFaults, AppearingUartIsAbsentUntilItsTime) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16450);
  config.faults.appearAt = 50 * kMicrosecond;
  bench.add(config);
  EXPECT_FALSE(bench.state().answering);
  EXPECT_EQ(bench.in(LCR), 0xFF);
  bench.out(SCR, 0x99);
  bench.wait(50 * kMicrosecond);
  EXPECT_TRUE(bench.state().answering);
  EXPECT_EQ(bench.in(LCR), 0x03);
  EXPECT_EQ(bench.in(SCR), 0x00);  // the early write went nowhere
  bench.out(SCR, 0x99);
  EXPECT_EQ(bench.in(SCR), 0x99);
}

TEST(UartFaults, VanishedUartKeepsDrivingItsLine) {
  // Only the address decoding fails: the chip and its IRQ driver go on.
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.faults.vanishAt = 10 * kMicrosecond;
  bench.add(config);
  bench.out(MCR, MCR_OUT2);
  bench.wait(10 * kMicrosecond);
  EXPECT_FALSE(bench.line.level());
  bench.out(MCR, 0x00);
  EXPECT_FALSE(bench.line.level());
}

TEST(UartFaults, StuckIirAlwaysShowsAPendingInterrupt) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.faults.stuckIir = true;
  bench.add(config);
  for (int i = 0; i < 301; ++i) {
    ASSERT_EQ(bench.in(IIR)&IIR_NO_INT, 0);
    bench.in(RBR);
  }
  EXPECT_FALSE(bench.state().intr);  // the chip itself requests nothing
  bench.out(IER, IER_ETBEI);
  EXPECT_EQ(bench.in(IIR), IIR_ID_THRE);
  EXPECT_EQ(bench.in(IIR), 0x00);  // cleared, yet bit 0 still reads 0
}

TEST(UartFaults, StuckRegisterReadsItsValueWhateverIsWritten) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.faults.stuckRegisters = {{LCR, 0x00}, {MSR, 0xB0}};
  bench.add(config);
  bench.out(LCR, 0x83);
  EXPECT_EQ(bench.in(LCR), 0x00);
  EXPECT_EQ(bench.state().lcr, 0x83);  // the chip took the write
  EXPECT_EQ(bench.in(DLL), 12);        // and DLAB is really on
  EXPECT_EQ(bench.in(MSR), 0xB0);
  EXPECT_EQ(bench.in(SCR), 0x00);  // other registers unaffected
}

TEST(UartFaults, StuckLsrStillClearsTheErrorsItHides) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16450);
  config.faults.stuckRegisters = {{LSR, 0x60}};
  bench.add(config);
  bench.out(LCR, 0x03 | LCR_BREAK);
  bench.out(MCR, MCR_LOOP);
  bench.wait(5 * kMillisecond);
  EXPECT_EQ(bench.state().lsr & LSR_BI, LSR_BI);
  EXPECT_EQ(bench.in(LSR), 0x60);
  EXPECT_EQ(bench.state().lsr & LSR_BI, 0);
}

}  // namespace
}  // namespace zeltra::sim::testing
