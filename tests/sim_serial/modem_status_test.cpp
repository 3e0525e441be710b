// MSR: inputs, delta bits set on changes and cleared on read, TERI on the
// trailing edge of RI; LOOP mode feeding the inputs from MCR, holding the
// connector's outputs inactive and looping the transmitter to the receiver.
#include <gtest/gtest.h>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

struct LoopedChange {
  const char* what;
  uint8_t from;  // MCR before (LOOP set in both)
  uint8_t to;
  uint8_t msr;  // first MSR read after the change
};

constexpr LoopedChange kLoopedChanges[] = {
    {"RTS on: CTS and DCTS", MCR_LOOP, MCR_LOOP | MCR_RTS, MSR_CTS | MSR_DCTS},
    {"DTR on: DSR and DDSR", MCR_LOOP, MCR_LOOP | MCR_DTR, MSR_DSR | MSR_DDSR},
    {"OUT1 on: RI, no TERI on the leading edge", MCR_LOOP, MCR_LOOP | MCR_OUT1, MSR_RI},
    {"OUT1 off: TERI on the trailing edge", MCR_LOOP | MCR_OUT1, MCR_LOOP, MSR_TERI},
    {"OUT2 on: DCD and DDCD", MCR_LOOP, MCR_LOOP | MCR_OUT2, MSR_DCD | MSR_DDCD},
    {"DTR and RTS off together", MCR_LOOP | MCR_DTR | MCR_RTS, MCR_LOOP, MSR_DCTS | MSR_DDSR},
    {"no change, no delta", MCR_LOOP | MCR_DTR, MCR_LOOP | MCR_DTR, MSR_DSR},
};

class ModemStatusPerModel : public ::testing::TestWithParam<ModelFacts> {};

TEST_P(ModemStatusPerModel, LoopModeFeedsTheInputsFromMcrWithDeltas) {
  for (const LoopedChange& c : kLoopedChanges) {
    SCOPED_TRACE(c.what);
    SerialBench bench;
    bench.add(portConfig(GetParam().model));
    bench.out(MCR, c.from);
    bench.in(MSR);
    bench.out(MCR, c.to);
    EXPECT_EQ(bench.in(MSR), c.msr);
    EXPECT_EQ(bench.in(MSR), c.msr & ~MSR_DELTA_MASK);  // deltas cleared by the read
  }
}

TEST_P(ModemStatusPerModel, DeltasRaiseTheModemStatusInterrupt) {
  SerialBench bench;
  bench.add(portConfig(GetParam().model));
  bench.out(MCR, MCR_LOOP);
  bench.out(IER, IER_EDSSI);
  EXPECT_EQ(bench.in(IIR), IIR_NO_INT);
  bench.out(MCR, MCR_LOOP | MCR_OUT1);  // RI's leading edge sets no delta
  EXPECT_EQ(bench.in(IIR), IIR_NO_INT);
  bench.out(MCR, MCR_LOOP);
  EXPECT_EQ(bench.in(IIR)&0x0F, IIR_ID_MODEM);
  bench.in(MSR);
  EXPECT_EQ(bench.in(IIR), IIR_NO_INT);
}

TEST_P(ModemStatusPerModel, PlugInputsFollowDtrAndRtsWithDeltas) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().model);
  config.plug = LoopbackPlug{};
  bench.add(config);
  EXPECT_EQ(bench.in(MSR), 0x00);
  bench.out(MCR, MCR_DTR);
  bench.wait(10 * kMicrosecond);
  EXPECT_EQ(bench.in(MSR), MSR_DSR | MSR_RI | MSR_DCD | MSR_DDSR | MSR_DDCD);
  bench.out(MCR, MCR_RTS);
  bench.wait(10 * kMicrosecond);
  EXPECT_EQ(bench.in(MSR), MSR_CTS | MSR_DCTS | MSR_DDSR | MSR_TERI | MSR_DDCD);
}

TEST_P(ModemStatusPerModel, ExternalInputsWithoutAPlug) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().model);
  config.externalInputs = MSR_CTS | MSR_DCD;
  bench.add(config);
  EXPECT_EQ(bench.in(MSR), MSR_CTS | MSR_DCD);
  bench.out(MCR, MCR_DTR | MCR_RTS);  // nothing attached follows
  bench.wait(kMillisecond);
  EXPECT_EQ(bench.in(MSR), MSR_CTS | MSR_DCD);
  bench.out(MCR, MCR_LOOP);  // inside the chip the inputs now come from MCR
  EXPECT_EQ(bench.in(MSR), MSR_DCTS | MSR_DDCD);
}

TEST_P(ModemStatusPerModel, LoopModeHoldsTheConnectorInactiveAndLoopsData) {
  SerialBench bench;
  WaveRecorder wave;
  bench.recorder = &wave;
  SerialPortConfig config = portConfig(GetParam().model);
  config.plug = LoopbackPlug{};
  config.plug->txdRxd.connected = false;  // only the chip's own loop can bring the byte back
  bench.add(config);
  bench.setDivisor(1);
  bench.out(MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
  bench.wait(10 * kMicrosecond);
  bench.in(MSR);
  bench.out(MCR, MCR_DTR | MCR_RTS | MCR_OUT2 | MCR_LOOP);
  bench.out(THR, 0xA5);
  bench.wait(200 * kMicrosecond);
  // Inside: the looped outputs show as active inputs, and the byte came back.
  EXPECT_EQ(bench.in(MSR) & ~MSR_DELTA_MASK, MSR_CTS | MSR_DSR | MSR_DCD);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, LSR_DR);
  EXPECT_EQ(bench.in(RBR), 0xA5);
  // Outside: DTR, RTS and OUT2 went inactive, the plug's inputs followed, and
  // TXD never left marking.
  EXPECT_EQ(wave.of("COM1.DTR").back().level, false);
  EXPECT_EQ(wave.of("COM1.RTS").back().level, false);
  EXPECT_EQ(wave.of("COM1.OUT2").back().level, false);
  EXPECT_EQ(wave.of("COM1.DSR").back().level, false);
  EXPECT_TRUE(wave.of("COM1.TXD").empty());
  EXPECT_TRUE(wave.initial("COM1.TXD"));
}

TEST_P(ModemStatusPerModel, LeavingLoopModeShowsTheRealInputsAgain) {
  SerialBench bench;
  SerialPortConfig config = portConfig(GetParam().model);
  config.externalInputs = MSR_DSR;
  bench.add(config);
  bench.out(MCR, MCR_LOOP | MCR_RTS);
  bench.in(MSR);
  bench.out(MCR, MCR_RTS);
  EXPECT_EQ(bench.in(MSR), MSR_DSR | MSR_DDSR | MSR_DCTS);
}

INSTANTIATE_TEST_SUITE_P(Models, ModemStatusPerModel, ::testing::ValuesIn(kModelFacts),
                         modelTestName);

TEST(Signals, EveryWireIsDeclaredAndReportedWithItsTime) {
  SerialBench bench;
  WaveRecorder wave;
  bench.recorder = &wave;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.plug = LoopbackPlug{};
  config.plug->dtrDsr.delay = 5 * kMicrosecond;
  config.registers.mcr = MCR_RTS;
  bench.add(config);
  for (const char* wire : {"DTR", "RTS", "OUT2", "INTR", "CTS", "DSR", "RI", "DCD", "TXD", "RXD"}) {
    EXPECT_TRUE(wave.declared(std::string("COM1.") + wire)) << wire;
  }
  EXPECT_TRUE(wave.initial("COM1.RTS"));
  EXPECT_TRUE(wave.initial("COM1.CTS"));  // the plug had long settled
  EXPECT_FALSE(wave.initial("COM1.DTR"));
  EXPECT_TRUE(wave.initial("COM1.TXD"));

  bench.wait(100 * kMicrosecond);
  Time written = bench.now();
  bench.out(MCR, MCR_RTS | MCR_DTR | MCR_OUT2);
  bench.wait(10 * kMicrosecond);
  ASSERT_EQ(wave.of("COM1.DTR").size(), 1u);
  EXPECT_EQ(wave.of("COM1.DTR")[0].at, written);
  ASSERT_EQ(wave.of("COM1.DSR").size(), 1u);
  EXPECT_EQ(wave.of("COM1.DSR")[0].at, written + 5 * kMicrosecond);
  EXPECT_EQ(wave.of("COM1.OUT2").size(), 1u);

  Time enabled = bench.now();
  bench.out(IER, IER_ETBEI);
  ASSERT_EQ(wave.of("COM1.INTR").size(), 1u);
  EXPECT_EQ(wave.of("COM1.INTR")[0].at, enabled);
  EXPECT_TRUE(wave.of("COM1.INTR")[0].level);

  bench.out(THR, 0x00);  // start bit, data all spacing, stop bit: TXD falls once, rises once
  bench.wait(200 * kMillisecond / 100);
  auto txd = wave.of("COM1.TXD");
  auto rxd = wave.of("COM1.RXD");
  ASSERT_EQ(txd.size(), 2u);
  ASSERT_EQ(rxd.size(), 2u);
  EXPECT_FALSE(txd[0].level);
  EXPECT_EQ(rxd[0].at, txd[0].at + config.plug->txdRxd.delay);
  EXPECT_EQ(rxd[1].at, txd[1].at + config.plug->txdRxd.delay);
}

std::vector<WaveRecorder::Change> loopbackRun() {
  SerialBench bench;
  WaveRecorder wave;
  bench.recorder = &wave;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.plug = LoopbackPlug{};
  config.plug->maxGoodBaud = 28'800;
  bench.add(config);
  const uint16_t divisors[] = {1, 4, 48};
  for (uint16_t divisor : divisors) {
    bench.setDivisor(divisor);
    bench.out(MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
    bench.out(IER, IER_ERBFI | IER_ETBEI);
    bench.out(THR, 0x5A);
    bench.pollLsr(LSR_DR, LSR_DR, 100'000);
    bench.in(RBR);
    bench.out(MCR, 0x00);
    bench.wait(50 * kMicrosecond);
  }
  return wave.changes;
}

TEST(Signals, TwoRunsGiveTheSameWaveform) {
  auto first = loopbackRun();
  auto second = loopbackRun();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].signal, second[i].signal);
    EXPECT_EQ(first[i].at, second[i].at);
    EXPECT_EQ(first[i].level, second[i].level);
  }
  EXPECT_GT(first.size(), 20u);
}

}  // namespace
}  // namespace zeltra::sim::testing
