// Register access of the UART models: DLAB and the divisor latch, the bits
// each register holds, the scratch register, the registers as found, and
// state() read without side effects.
#include <gtest/gtest.h>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

// The test's own table of the models covers the simulator's, row by row.
TEST(ModelFactsTest, CoverEveryModelRowInOrder) {
  ASSERT_EQ(std::size(kModelFacts), std::size(kUartTraits));
  for (size_t i = 0; i < std::size(kModelFacts); ++i)
    EXPECT_EQ(kModelFacts[i].model, kUartTraits[i].model) << i;
}

class RegistersPerModel : public ::testing::TestWithParam<ModelFacts> {};

TEST_P(RegistersPerModel, DivisorLatchSharesOffsetsZeroAndOneUnderDlab) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.out(LCR, 0x03);
  bench.out(IER, 0x05);
  bench.out(LCR, 0x83);
  bench.out(DLL, 0x34);
  bench.out(DLM, 0x12);
  EXPECT_EQ(bench.in(DLL), 0x34);
  EXPECT_EQ(bench.in(DLM), 0x12);
  EXPECT_EQ(bench.in(LCR), 0x83);
  bench.out(LCR, 0x03);
  EXPECT_EQ(bench.in(IER), 0x05);
  EXPECT_EQ(bench.state().divisor, 0x1234);
  EXPECT_EQ(bench.state().ier, 0x05);
}

struct WriteRead {
  const char* what;
  uint8_t offset;
  uint8_t written;
  uint8_t readWithoutScratch;  // what a model without a scratch register reads back (the 8250)
  uint8_t read;                // what the others read back
};

// Bits that do not exist read as 0; the 8250 decodes no scratch register.
constexpr WriteRead kWriteReads[] = {
    {"IER bits 4-7 read 0", IER, 0xFF, 0x0F, 0x0F}, {"MCR bits 5-7 read 0", MCR, 0xFF, 0x1F, 0x1F},
    {"LCR keeps every bit", LCR, 0x7B, 0x7B, 0x7B}, {"scratch register", SCR, 0xA5, 0xFF, 0xA5},
    {"LSR ignores writes", LSR, 0x00, 0x60, 0x60},  {"MSR ignores writes", MSR, 0xFF, 0x00, 0x00},
};

TEST_P(RegistersPerModel, WrittenBitsReadBackAsTheDataSheetGives) {
  for (const WriteRead& c : kWriteReads) {
    SCOPED_TRACE(c.what);
    SerialBench bench;
    bench.add(portConfig(GetParam().model));
    bench.out(c.offset, c.written);
    uint8_t want = GetParam().scratch ? c.read : c.readWithoutScratch;
    EXPECT_EQ(bench.in(c.offset), want);
  }
}

TEST_P(RegistersPerModel, QuietPortReadsAsAfterReset) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().model);
  config.registers = UartRegisters{};
  config.registers.lcr = 0x00;
  bench.add(config);
  EXPECT_EQ(bench.in(IIR), IIR_NO_INT);
  EXPECT_EQ(bench.in(LSR), LSR_THRE | LSR_TEMT);
  EXPECT_EQ(bench.in(MSR), 0x00);
  EXPECT_EQ(bench.in(IER), 0x00);
  EXPECT_EQ(bench.in(MCR), 0x00);
}

TEST_P(RegistersPerModel, RegistersAsFoundAreWhatTheProcessorReads) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().model);
  config.registers.divisor = 0x0180;  // 300 baud
  config.registers.lcr = 0x1B;        // 8 bits, even parity, 1 stop bit
  config.registers.mcr = 0x0B;        // DTR, RTS, OUT2
  config.registers.ier = 0x08;
  config.registers.scr = 0x5A;
  bench.add(config);
  EXPECT_EQ(bench.in(LCR), 0x1B);
  EXPECT_EQ(bench.in(MCR), 0x0B);
  EXPECT_EQ(bench.in(IER), 0x08);
  bench.out(LCR, 0x9B);
  EXPECT_EQ(bench.in(DLL), 0x80);
  EXPECT_EQ(bench.in(DLM), 0x01);
  UartState state = bench.state();
  EXPECT_TRUE(state.answering);
  EXPECT_EQ(state.divisor, 0x0180);
  EXPECT_EQ(state.mcr, 0x0B);
  EXPECT_EQ(state.scr, GetParam().scratch ? 0x5A : 0xFF);
}

// A UART found with the divisor latch open, as a driver interrupted while it
// set the baud rate leaves it: IER sits behind the latch with its own value.
TEST_P(RegistersPerModel, RegistersAsFoundWithDlabSetKeepIerApart) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().model);
  config.registers.divisor = 0x0180;
  config.registers.lcr = 0x83;
  config.registers.ier = 0x05;
  bench.add(config);
  EXPECT_EQ(bench.in(LCR), 0x83);
  EXPECT_EQ(bench.in(DLL), 0x80);
  EXPECT_EQ(bench.in(DLM), 0x01);
  UartState state = bench.state();
  EXPECT_EQ(state.divisor, 0x0180);
  EXPECT_EQ(state.ier, 0x05);
  bench.out(LCR, 0x03);
  EXPECT_EQ(bench.in(IER), 0x05);
}

// Characters nobody read before the run: a 16550A with its FIFOs on holds
// them in order; any other receiver keeps the last and shows the overrun.
TEST_P(RegistersPerModel, CharactersReceivedAsFoundWaitInTheReceiver) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().model);
  bool fifo = GetParam().fifoDepth > 1;
  config.registers.fcr = GetParam().fcr ? FCR_ENABLE : 0x00;
  config.registers.received = {0x41, 0x42};
  bench.add(config);
  uint8_t lsr = bench.in(LSR);
  EXPECT_EQ(lsr & (LSR_DR | LSR_OE), fifo ? LSR_DR : LSR_DR | LSR_OE);
  if (fifo) {
    EXPECT_EQ(bench.in(RBR), 0x41);
  }
  EXPECT_EQ(bench.in(RBR), 0x42);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
}

TEST_P(RegistersPerModel, StateHasNoReadSideEffects) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.setDivisor(1);
  bench.out(MCR, MCR_LOOP | MCR_RTS);  // loopback: RTS feeds CTS, a delta
  bench.out(THR, 0x11);
  bench.wait(20 * kMicrosecond);  // in the shifter: THR is free
  bench.out(THR, 0x22);
  bench.wait(300 * kMicrosecond);  // both received: the second overruns RBR
  UartState first = bench.state();
  UartState again = bench.state();
  EXPECT_EQ(first.lsr, again.lsr);
  EXPECT_EQ(first.lsr & (LSR_DR | LSR_OE), LSR_DR | LSR_OE);
  EXPECT_EQ(first.msr, MSR_CTS | MSR_DCTS);
  EXPECT_EQ(again.msr, first.msr);
  EXPECT_EQ(bench.in(LSR)&LSR_OE, LSR_OE);
  EXPECT_EQ(bench.in(MSR), MSR_CTS | MSR_DCTS);
  EXPECT_EQ(bench.state().lsr & LSR_OE, 0);
  EXPECT_EQ(bench.state().msr, MSR_CTS);
  EXPECT_EQ(bench.in(RBR), 0x22);
}

TEST_P(RegistersPerModel, DivisorZeroCountsAsSixtyFiveThousandFiveHundredThirtySix) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.setDivisor(0);
  bench.out(THR, 0x00);
  // THRE comes back 16 to 32 BAUDOUT cycles after the write: 0.57 to 1.14 s
  // when the generator divides by 65536.
  bench.wait(500 * kMillisecond);
  EXPECT_EQ(bench.in(LSR)&LSR_THRE, 0);
  bench.wait(700 * kMillisecond);
  EXPECT_EQ(bench.in(LSR) & (LSR_THRE | LSR_TEMT), LSR_THRE);
  bench.wait(11 * kSecond);  // ten bits of 0.57 s each
  EXPECT_EQ(bench.in(LSR)&LSR_TEMT, LSR_TEMT);
}

INSTANTIATE_TEST_SUITE_P(Models, RegistersPerModel, ::testing::ValuesIn(kModelFacts),
                         modelTestName);

}  // namespace
}  // namespace zeltra::sim::testing
