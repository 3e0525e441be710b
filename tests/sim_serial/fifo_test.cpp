// FCR and the FIFOs: identification from IIR bits 7..6 per model, the
// FIFOs of every model whose FIFOs work with their depth, trigger levels,
// overrun, resets and character time-out.
#include <gtest/gtest.h>

#include <vector>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

constexpr Time kFrameAtDivisor1 = 87 * kMicrosecond;  // 10 bits at 115200 baud, rounded up

// The models whose FIFOs work, and those that stay in character mode.
std::vector<ModelFacts> modelsWithFifos(bool working) {
  std::vector<ModelFacts> models;
  for (const ModelFacts& facts : kModelFacts) {
    if ((facts.fifoDepth > 1) == working)
      models.push_back(facts);
  }
  return models;
}

TEST(Fifo, IdentificationFromIirAfterFcrEnable) {
  for (const ModelFacts& c : kModelFacts) {
    SCOPED_TRACE(modelName(c.model));
    SerialBench bench;
    bench.add(portConfig(c.model));
    bench.out(FCR, FCR_ENABLE);
    EXPECT_EQ(bench.in(IIR), c.iirFifoBits | IIR_NO_INT);
    EXPECT_EQ(bench.state().fcr, c.fcr ? FCR_ENABLE : 0);
    EXPECT_EQ(bench.state().fifoEnabled, c.fcr);
    bench.out(FCR, 0x00);
    EXPECT_EQ(bench.in(IIR), IIR_NO_INT);
  }
}

// A port in LOOP mode at 115200 baud with its FIFOs set by `fcr`; with
// `deep`, FCR is written under DLAB with bit 5, a 16750's 64-byte mode.
void loopAtFullSpeed(SerialBench& bench, UartModel model, uint8_t fcr, bool deep = false) {
  bench.add(portConfig(model));
  bench.setDivisor(1);
  if (deep) {
    bench.out(LCR, LCR_DLAB | 0x03);
    bench.out(FCR, fcr | FCR_64_BYTE);
    bench.out(LCR, 0x03);
  } else {
    bench.out(FCR, fcr);
  }
  bench.out(MCR, MCR_LOOP);
}

// One way to put a model's FIFOs to work, and what its data sheet says
// follows.
struct FifoSetup {
  ModelFacts facts;
  bool deep;            // FCR bit 5 written under DLAB: a 16750's 64-byte mode
  uint8_t depth;        // characters each FIFO holds
  uint8_t iirFifoBits;  // IIR bits 7-5 with the FIFOs on
  int triggers[4];      // receiver trigger levels by FCR bits 7-6
};

void PrintTo(const FifoSetup& setup, std::ostream* os) {
  *os << modelName(setup.facts.model) << ", " << int{setup.depth} << "-byte FIFOs";
}

// Every model whose FIFOs work, in each of its FIFO modes.
std::vector<FifoSetup> fifoSetups() {
  std::vector<FifoSetup> setups;
  for (const ModelFacts& facts : modelsWithFifos(true)) {
    setups.push_back({facts, false, facts.fifoDepth, facts.iirFifoBits, {1, 4, 8, 14}});
    if (facts.deepFifoDepth != 0) {
      setups.push_back({facts,
                        true,
                        facts.deepFifoDepth,
                        static_cast<uint8_t>(facts.iirFifoBits | IIR_64_BYTE_FIFOS),
                        {1, 16, 32, 56}});
    }
  }
  return setups;
}

class WorkingFifos : public ::testing::TestWithParam<FifoSetup> {
 protected:
  // A port of the setup's model in LOOP mode at 115200 baud, its FIFOs on
  // in the setup's mode with the further FCR bits `fcr`.
  void loop(SerialBench& bench, uint8_t fcr = 0) {
    loopAtFullSpeed(bench, GetParam().facts.model, FCR_ENABLE | fcr, GetParam().deep);
  }
};

void sendLooped(SerialBench& bench, int count, uint8_t first = 0x30) {
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(bench.pollLsr(LSR_THRE, LSR_THRE, 100'000), kNever);
    bench.out(THR, static_cast<uint8_t>(first + i));
  }
  bench.wait(2 * kFrameAtDivisor1);
}

TEST(Fifo, WithoutWorkingFifosASecondByteOverruns) {
  for (const ModelFacts& c : modelsWithFifos(false)) {
    SCOPED_TRACE(modelName(c.model));
    SerialBench bench;
    loopAtFullSpeed(bench, c.model, FCR_ENABLE);
    sendLooped(bench, 2);
    EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR | LSR_OE);
    EXPECT_EQ(bench.in(RBR), 0x31);
  }
}

TEST_P(WorkingFifos, ReceiveFifoHoldsItsDepthAndOverrunsOnTheNextCharacter) {
  SerialBench bench;
  loop(bench, FCR_CLEAR_RX | FCR_CLEAR_TX);
  sendLooped(bench, GetParam().depth);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR);
  sendLooped(bench, 1, 0x7F);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR | LSR_OE);
  for (int i = 0; i < GetParam().depth; ++i)
    EXPECT_EQ(bench.in(RBR), 0x30 + i);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
}

TEST_P(WorkingFifos, TransmitFifoTakesItsDepthAtOnce) {
  SerialBench bench;
  loop(bench);
  const int depth = GetParam().depth;
  for (int i = 0; i < depth; ++i)
    bench.out(THR, static_cast<uint8_t>(i));
  bench.wait((depth + 1) * kFrameAtDivisor1);
  for (int i = 0; i < depth; ++i)
    EXPECT_EQ(bench.in(RBR), i);
  EXPECT_EQ(bench.in(LSR) & (LSR_OE | LSR_DR), 0);
}

TEST_P(WorkingFifos, ReceivedDataInterruptAtTheTriggerLevel) {
  const uint8_t fifoBits = GetParam().iirFifoBits;
  for (uint8_t k = 0; k < 4; ++k) {
    const int level = GetParam().triggers[k];
    SCOPED_TRACE(level);
    SerialBench bench;
    loop(bench, static_cast<uint8_t>(k << FCR_TRIGGER_SHIFT));
    bench.out(IER, IER_ERBFI);
    sendLooped(bench, level - 1);
    EXPECT_EQ(bench.in(IIR), fifoBits | IIR_NO_INT);
    sendLooped(bench, 1);
    EXPECT_EQ(bench.in(IIR), fifoBits | IIR_ID_RDA);
    bench.in(RBR);  // one below the trigger again
    EXPECT_EQ(bench.in(IIR)&0x0F, IIR_NO_INT);
  }
}

TEST_P(WorkingFifos, CharacterTimeOutAfterFourCharacterTimes) {
  SerialBench bench;
  loop(bench, FCR_TRIGGER_4);  // a trigger above one character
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

TEST_P(WorkingFifos, ReceiverResetEmptiesTheFifo) {
  SerialBench bench;
  loop(bench);
  sendLooped(bench, 3);
  bench.out(FCR, FCR_ENABLE | FCR_CLEAR_RX);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
  EXPECT_EQ(bench.state().fcr, FCR_ENABLE | FCR_CLEAR_RX);
}

TEST_P(WorkingFifos, SwitchingFifoModeEmptiesBothFifosAndRaisesThre) {
  SerialBench bench;
  loopAtFullSpeed(bench, GetParam().facts.model, 0x00);
  sendLooped(bench, 1);
  bench.out(IER, IER_ETBEI);
  bench.in(IIR);
  bench.out(FCR, FCR_ENABLE);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
  EXPECT_EQ(bench.in(IIR), GetParam().facts.iirFifoBits | IIR_ID_THRE);
}

TEST_P(WorkingFifos, FcrBitsOtherThanEnableNeedEnableSet) {
  SerialBench bench;
  loopAtFullSpeed(bench, GetParam().facts.model, 0x00);
  sendLooped(bench, 1);
  bench.out(FCR, FCR_CLEAR_RX);  // FIFOs off: the reset is not programmed
  EXPECT_EQ(bench.in(LSR)&LSR_DR, LSR_DR);
}

TEST_P(WorkingFifos, TransmitterResetDropsBytesNotYetStarted) {
  SerialBench bench;
  loop(bench);
  bench.out(THR, 0x11);
  bench.out(FCR, FCR_ENABLE | FCR_CLEAR_TX);  // before the start bit
  EXPECT_EQ(bench.in(LSR) & (LSR_THRE | LSR_TEMT), LSR_THRE | LSR_TEMT);
  bench.wait(kMillisecond);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
}

// Characters found waiting beyond what the FIFO holds were overrun: the
// FIFO keeps the first of them.
TEST_P(WorkingFifos, CharactersFoundBeyondTheFifosDepthShowAnOverrun) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().facts.model);
  config.registers.fcr = FCR_ENABLE | (GetParam().deep ? FCR_64_BYTE : 0);
  const int depth = GetParam().depth;
  for (int i = 0; i <= depth; ++i)
    config.registers.received.push_back(static_cast<uint8_t>(i));
  bench.add(config);
  EXPECT_EQ(bench.in(IIR), GetParam().iirFifoBits | IIR_NO_INT);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR | LSR_OE);
  for (int i = 0; i < depth; ++i)
    EXPECT_EQ(bench.in(RBR), i);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, WorkingFifos, ::testing::ValuesIn(fifoSetups()),
                         [](const ::testing::TestParamInfo<FifoSetup>& instance) {
                           return "Uart" + modelName(instance.param.facts.model) + "With" +
                                  std::to_string(instance.param.depth) + "ByteFifos";
                         });

// FCR bit 5 chooses 64-byte FIFOs on a model that has them, and only from a
// write made while DLAB is set; every other model ignores it.
TEST(Fifo, BitFiveUnderDlabChoosesTheDeepFifosWhereAModelHasThem) {
  for (const ModelFacts& c : kModelFacts) {
    SCOPED_TRACE(modelName(c.model));
    SerialBench bench;
    bench.add(portConfig(c.model));
    bench.out(FCR, FCR_ENABLE | FCR_64_BYTE);  // DLAB clear
    EXPECT_EQ(bench.in(IIR), c.iirFifoBits | IIR_NO_INT);
    bench.out(LCR, LCR_DLAB | 0x03);
    bench.out(FCR, FCR_ENABLE | FCR_64_BYTE);
    bench.out(LCR, 0x03);
    uint8_t deep = c.deepFifoDepth != 0 ? IIR_64_BYTE_FIFOS : 0;
    EXPECT_EQ(bench.in(IIR), c.iirFifoBits | deep | IIR_NO_INT);
  }
}

struct SizeChange {
  const char* what;
  bool dlab;    // LCR.DLAB while FCR is written
  uint8_t fcr;  // written to a 16750 in 64-byte mode
  uint8_t iir;  // IIR afterwards, with no interrupt enabled
};

constexpr SizeChange kSizeChanges[] = {
    {"bit 5 clear with DLAB clear keeps 64 bytes", false, FCR_ENABLE,
     IIR_FIFO_MASK | IIR_64_BYTE_FIFOS | IIR_NO_INT},
    {"bit 5 clear under DLAB goes back to 16 bytes", true, FCR_ENABLE, IIR_FIFO_MASK | IIR_NO_INT},
    {"FIFOs off under DLAB: bit 5 is not programmed", true, 0x00, IIR_NO_INT},
    {"bit 5 alone under DLAB switches the FIFOs off", true, FCR_64_BYTE, IIR_NO_INT},
};

TEST(Fifo, A16750KeepsItsFifoSizeUntilAWriteUnderDlabChangesIt) {
  for (const SizeChange& c : kSizeChanges) {
    SCOPED_TRACE(c.what);
    SerialBench bench;
    SerialPortConfig config = portConfig(UartModel::Ti16750);
    config.registers.fcr = FCR_ENABLE | FCR_64_BYTE;
    bench.add(config);
    bench.out(LCR, c.dlab ? LCR_DLAB | 0x03 : 0x03);
    bench.out(FCR, c.fcr);
    bench.out(LCR, 0x03);
    EXPECT_EQ(bench.in(IIR), c.iir);
  }
  // FIFOs switched off keep the size chosen: back on, they are 64 bytes.
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ti16750);
  config.registers.fcr = FCR_ENABLE | FCR_64_BYTE;
  bench.add(config);
  bench.out(FCR, 0x00);
  bench.out(FCR, FCR_ENABLE);
  EXPECT_EQ(bench.in(IIR), IIR_FIFO_MASK | IIR_64_BYTE_FIFOS | IIR_NO_INT);
}

// Departure, as the model's: a change of size empties both FIFOs and raises
// THR empty, as a change of mode does.
TEST(Fifo, A16750ChangingItsFifoSizeEmptiesTheFifos) {
  SerialBench bench;
  loopAtFullSpeed(bench, UartModel::Ti16750, FCR_ENABLE);
  sendLooped(bench, 3);
  bench.out(IER, IER_ETBEI);
  bench.in(IIR);
  bench.out(LCR, LCR_DLAB | 0x03);
  bench.out(FCR, FCR_ENABLE | FCR_64_BYTE);
  bench.out(LCR, 0x03);
  EXPECT_EQ(bench.in(LSR)&LSR_DR, 0);
  EXPECT_EQ(bench.in(IIR), IIR_FIFO_MASK | IIR_64_BYTE_FIFOS | IIR_ID_THRE);
}

}  // namespace
}  // namespace zeltra::sim::testing
