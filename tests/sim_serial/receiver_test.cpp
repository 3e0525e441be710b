// The receiver against waveforms driven straight onto SIN: start-bit
// checking, sampling in mid-bit, tolerance to a sender's clock error, and the
// error flags of a bad frame.
#include <gtest/gtest.h>

#include <vector>

#include "serial_bench.h"
#include "sim/devices/serial_port.h"
#include "sim/devices/uart.h"

namespace zeltra::sim::testing {
namespace {

class IgnoredOutputs final : public UartOutputs {
 public:
  void modemOutputsChanged(uint8_t) override {}
  void serialOutputChanged(bool) override {}
  void interruptChanged(bool) override {}
};

// A 16450 at 9600 baud with SIN driven by the test.
class ReceiverBench {
 public:
  explicit ReceiverBench(uint8_t lcr = 0x03) {
    uart.write(LCR, lcr | LCR_DLAB);
    uart.write(DLL, 12);
    uart.write(DLM, 0);
    uart.write(LCR, lcr);
  }

  // Drives SIN through `levels` (true marking), each held `bitNs`, starting
  // `startAt` from now, then leaves it marking; runs time past the frame.
  void drive(const std::vector<bool>& levels, double bitNs, Time startAt = 10 * kMicrosecond) {
    Time t0 = scheduler.now() + startAt;
    for (size_t i = 0; i < levels.size(); ++i) {
      bool level = levels[i];
      scheduler.schedule(t0 + static_cast<Time>(static_cast<double>(i) * bitNs),
                         [this, level] { uart.setSerialInput(level); });
    }
    Time end = t0 + static_cast<Time>(static_cast<double>(levels.size()) * bitNs);
    scheduler.schedule(end, [this] { uart.setSerialInput(true); });
    scheduler.advanceTo(end + static_cast<Time>(2 * bitNs));
  }

  Scheduler scheduler;
  IgnoredOutputs outputs;
  Uart uart{scheduler, UartModel::Ns16450, outputs, 0xFF, 0x00, true};
};

// Start bit, eight data bits LSB first, then the given stop level.
std::vector<bool> frame8N1(uint8_t byte, bool stop = true) {
  std::vector<bool> levels{false};
  for (int i = 0; i < 8; ++i)
    levels.push_back((byte >> i) & 1);
  levels.push_back(stop);
  return levels;
}

const double kBit9600 = bitTimeNs(12);

TEST(Receiver, TakesAByteSentAtItsOwnRate) {
  ReceiverBench bench;
  bench.drive(frame8N1(0xC5), kBit9600);
  EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, LSR_DR);
  EXPECT_EQ(bench.uart.read(RBR), 0xC5);
}

TEST(Receiver, ToleratesASenderClockOffByThreePercent) {
  for (double factor : {0.97, 1.03}) {
    SCOPED_TRACE(factor);
    ReceiverBench bench;
    bench.drive(frame8N1(0x3C), kBit9600 * factor);
    EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, LSR_DR);
    EXPECT_EQ(bench.uart.read(RBR), 0x3C);
  }
}

TEST(Receiver, SenderAtTwiceTheRateGivesWrongData) {
  ReceiverBench bench;
  bench.drive(frame8N1(0x0F), kBit9600 / 2);
  bench.scheduler.advanceTo(bench.scheduler.now() + kMillisecond);
  uint8_t lsr = bench.uart.read(LSR);
  EXPECT_TRUE(!(lsr & LSR_DR) || bench.uart.read(RBR) != 0x0F);
}

TEST(Receiver, SpacingGlitchShorterThanHalfABitIsNoStartBit) {
  ReceiverBench bench;
  bench.drive({false}, kBit9600 / 4);
  bench.scheduler.advanceTo(bench.scheduler.now() + 2 * kMillisecond);
  EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, 0);
}

TEST(Receiver, SpacingStopBitIsAFramingError) {
  ReceiverBench bench;
  bench.drive(frame8N1(0x81, /*stop=*/false), kBit9600);
  EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, LSR_DR | LSR_FE);
  EXPECT_EQ(bench.uart.read(RBR), 0x81);
}

TEST(Receiver, WrongParityBitIsAParityError) {
  ReceiverBench bench(0x1B);  // 8 bits, even parity
  std::vector<bool> levels = frame8N1(0x01);
  levels.insert(levels.end() - 1, false);  // parity 0 with one 1 in the data: odd count
  bench.drive(levels, kBit9600);
  EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, LSR_DR | LSR_PE);
  EXPECT_EQ(bench.uart.read(RBR), 0x01);
}

TEST(Receiver, SecondByteBeforeRbrIsReadOverruns) {
  ReceiverBench bench;
  bench.drive(frame8N1(0x11), kBit9600);
  bench.drive(frame8N1(0x22), kBit9600);
  EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, LSR_DR | LSR_OE);
  EXPECT_EQ(bench.uart.read(RBR), 0x22);
  EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, 0);
}

TEST(Receiver, ByteRightAfterAFramingErrorIsTakenFromTheBadStopBit) {
  // The spacing stop bit is taken as the next start bit: the next byte, sent
  // without a stop bit in between, still comes in.
  ReceiverBench bench;
  std::vector<bool> levels = frame8N1(0x55, /*stop=*/false);
  for (int i = 0; i < 8; ++i)
    levels.push_back((0xA6 >> i) & 1);
  levels.push_back(true);
  bench.drive(levels, kBit9600);
  EXPECT_EQ(bench.uart.read(LSR) & LSR_RECEIVE_MASK, LSR_DR | LSR_FE | LSR_OE);
  EXPECT_EQ(bench.uart.read(RBR), 0xA6);
}

}  // namespace
}  // namespace zeltra::sim::testing
