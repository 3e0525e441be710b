// The loopback plug: each wire's propagation delay, missing and stuck wires,
// a cable too slow for the baud rate, and a byte corrupted on the way.
#include <gtest/gtest.h>

#include "serial_bench.h"

namespace zeltra::sim::testing {
namespace {

enum class Wire { TxdRxd, RtsCts, DtrDsr, DtrRi, DtrDcd };

PlugWire& wireOf(LoopbackPlug& plug, Wire wire) {
  switch (wire) {
    case Wire::TxdRxd:
      return plug.txdRxd;
    case Wire::RtsCts:
      return plug.rtsCts;
    case Wire::DtrDsr:
      return plug.dtrDsr;
    case Wire::DtrRi:
      return plug.dtrRi;
    case Wire::DtrDcd:
      return plug.dtrDcd;
  }
  return plug.txdRxd;
}

struct ModemWireCase {
  Wire wire;
  const char* input;  // signal name of the input
  uint8_t output;     // MCR bit driving it
  uint8_t msrBit;
};

constexpr ModemWireCase kModemWires[] = {
    {Wire::RtsCts, "COM1.CTS", MCR_RTS, MSR_CTS},
    {Wire::DtrDsr, "COM1.DSR", MCR_DTR, MSR_DSR},
    {Wire::DtrRi, "COM1.RI", MCR_DTR, MSR_RI},
    {Wire::DtrDcd, "COM1.DCD", MCR_DTR, MSR_DCD},
};

TEST(LoopbackPlug, EachWireHasItsOwnDelayOnBothEdges) {
  SerialBench bench;
  WaveRecorder wave;
  bench.recorder = &wave;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.plug = LoopbackPlug{};
  Time delay = 3 * kMicrosecond;
  for (const ModemWireCase& c : kModemWires) {
    wireOf(*config.plug, c.wire).delay = delay;
    delay += 4 * kMicrosecond + 250;
  }
  bench.add(config);
  Time on = bench.now();
  bench.out(MCR, MCR_DTR | MCR_RTS);
  bench.wait(50 * kMicrosecond);
  Time off = bench.now();
  bench.out(MCR, 0x00);
  bench.wait(50 * kMicrosecond);
  for (const ModemWireCase& c : kModemWires) {
    SCOPED_TRACE(c.input);
    Time wireDelay = wireOf(*config.plug, c.wire).delay;
    auto changes = wave.of(c.input);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].at, on + wireDelay);
    EXPECT_TRUE(changes[0].level);
    EXPECT_EQ(changes[1].at, off + wireDelay);
    EXPECT_FALSE(changes[1].level);
  }
}

TEST(LoopbackPlug, MsrSeesTheInputOnlyOnceTheDelayHasPassed) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16450);
  config.plug = LoopbackPlug{};
  config.plug->rtsCts.delay = 40 * kMicrosecond;
  bench.add(config);
  bench.out(MCR, MCR_RTS);
  bench.wait(30 * kMicrosecond);
  EXPECT_EQ(bench.in(MSR), 0x00);
  bench.wait(10 * kMicrosecond);
  EXPECT_EQ(bench.in(MSR), MSR_CTS | MSR_DCTS);
}

struct WireFault {
  const char* what;
  bool connected;
  std::optional<bool> stuckAt;
  bool activeWithOutputOff;
  bool activeWithOutputOn;
};

constexpr WireFault kWireFaults[] = {
    {"good wire", true, std::nullopt, false, true},
    {"missing wire: inactive", false, std::nullopt, false, false},
    {"stuck active", true, true, true, true},
    {"stuck inactive", true, false, false, false},
};

TEST(LoopbackPlug, MissingAndStuckModemWires) {
  for (const WireFault& f : kWireFaults) {
    for (const ModemWireCase& c : kModemWires) {
      SCOPED_TRACE(::testing::Message() << f.what << " " << c.input);
      SerialBench bench;
      SerialPortConfig config = portConfig(UartModel::Ns16550A);
      config.plug = LoopbackPlug{};
      wireOf(*config.plug, c.wire).connected = f.connected;
      wireOf(*config.plug, c.wire).stuckAt = f.stuckAt;
      bench.add(config);
      EXPECT_EQ((bench.in(MSR)&c.msrBit) != 0, f.activeWithOutputOff);
      bench.out(MCR, c.output);
      bench.wait(10 * kMicrosecond);
      EXPECT_EQ((bench.in(MSR)&c.msrBit) != 0, f.activeWithOutputOn);
    }
  }
}

struct DataWireFault {
  const char* what;
  bool connected;
  std::optional<bool> stuckAt;  // true: marking
};

constexpr DataWireFault kDataWireFaults[] = {
    {"missing data wire", false, std::nullopt},
    {"RXD stuck marking", true, true},
    {"RXD stuck spacing", true, false},
};

TEST(LoopbackPlug, NoByteComesBackOverABadDataWire) {
  for (const DataWireFault& f : kDataWireFaults) {
    SCOPED_TRACE(f.what);
    SerialBench bench;
    SerialPortConfig config = portConfig(UartModel::Ns16550A);
    config.plug = LoopbackPlug{};
    config.plug->txdRxd.connected = f.connected;
    config.plug->txdRxd.stuckAt = f.stuckAt;
    bench.add(config);
    bench.setDivisor(1);
    bench.out(THR, 0x00);
    bench.wait(kMillisecond);
    EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, 0);
  }
}

TEST(LoopbackPlug, WithoutAPlugNothingComesBack) {
  SerialBench bench;
  bench.add(portConfig(UartModel::Ns16550A));
  bench.setDivisor(1);
  bench.out(MCR, MCR_DTR | MCR_RTS);
  bench.out(THR, 0x00);
  bench.wait(kMillisecond);
  EXPECT_EQ(bench.in(LSR)&LSR_RECEIVE_MASK, 0);
  EXPECT_EQ(bench.in(MSR), 0x00);
}

// Sends `byte` over the plug at `divisor`; returns LSR's receive bits and RBR.
std::pair<uint8_t, uint8_t> echo(SerialBench& bench, uint16_t divisor, uint8_t byte) {
  bench.setDivisor(divisor);
  bench.out(THR, byte);
  bench.wait(static_cast<Time>(24 * bitTimeNs(divisor)));  // two frames' time
  uint8_t lsr = bench.in(LSR)&LSR_RECEIVE_MASK;
  return {lsr, bench.in(RBR)};
}

TEST(LoopbackPlug, SlowCableCorruptsEveryByteAboveItsHighestBaudRate) {
  constexpr uint32_t kMaxGoodBaud = 14'400;
  const uint16_t divisors[] = {1, 2, 4, 6, 8, 9, 16, 48, 64};
  const uint8_t bytes[] = {0x00, 0x55, 0xA5, 0xFF, 0x7E};
  for (uint16_t divisor : divisors) {
    for (uint8_t byte : bytes) {
      SCOPED_TRACE(::testing::Message() << "divisor " << divisor << " byte " << int{byte});
      SerialBench bench;
      SerialPortConfig config = portConfig(UartModel::Ns16550A);
      config.plug = LoopbackPlug{};
      config.plug->maxGoodBaud = kMaxGoodBaud;
      bench.add(config);
      auto [lsr, received] = echo(bench, divisor, byte);
      if (kUartBaudClock / divisor <= kMaxGoodBaud) {
        EXPECT_EQ(lsr, LSR_DR);
        EXPECT_EQ(received, byte);
      } else {
        // Wrong data, a framing error, or both; never a clean good byte.
        EXPECT_TRUE((lsr & LSR_DR) == 0 || lsr != LSR_DR || received != byte);
      }
    }
  }
}

TEST(LoopbackPlug, SlowCableStretchesSpacingIntoTheStopBit) {
  // 0x00 at 115200 on a 57600 cable: the line recovers from the nine spacing
  // bits too late for the stop bit, so the whole frame reads spacing: a
  // framing error, and a break.
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16450);
  config.plug = LoopbackPlug{};
  config.plug->maxGoodBaud = 57'600;
  bench.add(config);
  auto [lsr, received] = echo(bench, 1, 0x00);
  EXPECT_EQ(lsr, LSR_DR | LSR_FE | LSR_BI);
  EXPECT_EQ(received, 0x00);
}

struct CorruptionCase {
  uint8_t lcr;
  uint8_t mask;
  uint8_t sent;
  uint8_t received;
  uint8_t lsr;
};

constexpr CorruptionCase kCorruptions[] = {
    {0x03, 0x01, 0x00, 0x01, LSR_DR},  // 8N1: the byte changes, nothing notices
    {0x03, 0x81, 0x55, 0xD4, LSR_DR},
    {0x1B, 0x01, 0x00, 0x01, LSR_DR | LSR_PE},  // 8E1: an odd mask breaks parity
    {0x1B, 0x03, 0x00, 0x03, LSR_DR},           // an even mask does not
    {0x02, 0xFF, 0x00, 0x7F, LSR_DR},           // 7N1: only seven data bits cross
};

TEST(LoopbackPlug, CorruptedBytesArriveXoredWithTheMask) {
  for (const CorruptionCase& c : kCorruptions) {
    SCOPED_TRACE(::testing::Message() << "LCR " << int{c.lcr} << " mask " << int{c.mask});
    SerialBench bench;
    SerialPortConfig config = portConfig(UartModel::Ns16550A);
    config.plug = LoopbackPlug{};
    config.plug->corruptMask = c.mask;
    config.registers.lcr = c.lcr;
    bench.add(config);
    auto [lsr, received] = echo(bench, 12, c.sent);
    EXPECT_EQ(lsr, c.lsr);
    EXPECT_EQ(received, c.received);
  }
}

TEST(LoopbackPlug, TheChipsOwnLoopDoesNotCrossTheDamagedPlug) {
  SerialBench bench;
  SerialPortConfig config = portConfig(UartModel::Ns16550A);
  config.plug = LoopbackPlug{};
  config.plug->corruptMask = 0xFF;
  bench.add(config);
  bench.out(MCR, MCR_LOOP);
  auto [lsr, received] = echo(bench, 1, 0x5A);
  EXPECT_EQ(lsr, LSR_DR);
  EXPECT_EQ(received, 0x5A);
}

}  // namespace
}  // namespace zeltra::sim::testing
