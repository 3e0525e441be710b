#include "app/run_diagnostic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_host.h"
#include "scripted_port_io.h"

namespace zeltra {
namespace {

using test::Access;
using test::FakeConsole;
using test::FakePortListFile;
using test::FakeRunControl;
using test::RunEnded;
using test::ScriptedPortIo;

const std::string kBanner =
    "ZELTRA the check.\r\n"
    "-- Detected ports, irqs and FIFO ability --\r\n";
const std::string kDefaultFile = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";

// A PC whose bus answers 0xFF everywhere and ignores writes.
struct FloatingBusPc {
  ScriptedPortIo io{0xFF};
  FakeConsole console;
  FakePortListFile file;
  FakeRunControl control;
  Platform platform{io, console, file, control};

  // Every poll notes how much output and how many port accesses there had been.
  FloatingBusPc() {
    control.observe = [this] {
      return test::PollRecord{console.output.size(), io.accesses().size(), file.operations};
    };
  }
  FloatingBusPc(const FloatingBusPc&) = delete;
  FloatingBusPc& operator=(const FloatingBusPc&) = delete;

  // The exit code, whether the run returned or ended through endRun.
  int run() {
    try {
      return runDiagnostic(platform);
    } catch (const RunEnded& ended) {
      return 256 + ended.exitCode;
    }
  }
};

constexpr int kEndedWith255 = 256 + 255;

std::string sixteenLines() {
  std::string content;
  for (int k = 1; k <= 16; ++k)
    content += std::to_string(100 + k) + "\r\n";
  return content;
}

// Index just past the end sequence on the interrupt controllers in the
// recorded accesses, or 0.
size_t endOfFinalSequence(const std::vector<Access>& accesses) {
  const std::vector<Access> sequence = {test::cli(), test::out(0x21, 0xA0), test::out(0x20, 0x20),
                                        test::sti(), test::out(0x21, 0xB8), test::out(0x20, 0x20)};
  auto found = std::search(accesses.begin(), accesses.end(), sequence.begin(), sequence.end());
  return found == accesses.end() ? 0 : static_cast<size_t>(found - accesses.begin()) + 6;
}

TEST(RunDiagnostic, FloatingBusRunPrintsTheBannerAndWritesTheDefaultList) {
  for (bool characterDevice : {true, false}) {
    FloatingBusPc pc;
    pc.console.characterDevice = characterDevice;
    EXPECT_EQ(pc.run(), 0);
    EXPECT_EQ(pc.console.output.substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(pc.file.content, kDefaultFile);
    EXPECT_NE(endOfFinalSequence(pc.io.accesses()), 0u);
    EXPECT_TRUE(pc.io.interruptsEnabled());
  }
}

// The platform chooses how the run ends on the interrupt controllers: under
// a kernel no controller port is
// written, and nothing else of the run changes.
TEST(RunDiagnostic, UnderAKernelTheEndWritesNoControllerPort) {
  FloatingBusPc dos;
  FloatingBusPc kernel;
  kernel.platform.finalControllers = FinalControllerState::AsFound;
  ASSERT_EQ(dos.run(), 0);
  ASSERT_EQ(kernel.run(), 0);
  std::vector<Access> expected = dos.io.accesses();
  size_t endOfH = endOfFinalSequence(expected);
  ASSERT_NE(endOfH, 0u);
  expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(endOfH - 6),
                 expected.begin() + static_cast<std::ptrdiff_t>(endOfH));
  EXPECT_EQ(kernel.io.accesses(), expected);
  EXPECT_EQ(kernel.console.output, dos.console.output);
}

TEST(RunDiagnostic, ThePortCountMessageFollowsTheBanner) {
  FloatingBusPc pc;
  pc.file.content = sixteenLines();
  EXPECT_EQ(pc.run(), 0);
  EXPECT_EQ(pc.console.output.substr(0, kBanner.size() + 28),
            kBanner + "Maximum number of ports 16\r\n");
  EXPECT_EQ(pc.file.content, sixteenLines());
}

TEST(RunDiagnostic, BannerWriteFailureLeavesTheRestOfTheReport) {
  FloatingBusPc pc;
  pc.file.content = sixteenLines();
  pc.console.failAtWrite = 1;
  EXPECT_EQ(pc.run(), 0);
  EXPECT_EQ(pc.console.output.substr(0, 28), "Maximum number of ports 16\r\n");
  EXPECT_EQ(pc.file.content, sixteenLines());
}

TEST(RunDiagnostic, LostStandardOutputChangesNeitherExitCodeNorFile) {
  FloatingBusPc pc;
  pc.file.content = sixteenLines();
  pc.console.failAtWrite = 5;  // the first write after the banner
  pc.console.failForever = true;
  EXPECT_EQ(pc.run(), 0);
  EXPECT_EQ(pc.console.output, kBanner);
  EXPECT_EQ(pc.file.content, sixteenLines());
}

TEST(RunDiagnostic, ConsoleBreakIsTakenOnlyBeforeTheHardwareOrAfterPhaseH) {
  FloatingBusPc reference;
  ASSERT_EQ(reference.run(), 0);
  const size_t endOfH = endOfFinalSequence(reference.io.accesses());
  ASSERT_NE(endOfH, 0u);
  for (const test::PollRecord& poll : reference.control.record) {
    const uint64_t accesses = poll.portAccesses;
    EXPECT_TRUE(accesses == 0 || accesses >= endOfH) << "a poll after " << accesses << " accesses";
  }
}

TEST(RunDiagnostic, ConsoleBreakEndsTheRunWith255AndNothingAfterIt) {
  FloatingBusPc reference;
  ASSERT_EQ(reference.run(), 0);
  const int polls = static_cast<int>(reference.control.record.size());
  ASSERT_GT(polls, 2);

  for (bool characterDevice : {true, false}) {
    for (int poll = 1; poll <= polls; ++poll) {
      FloatingBusPc pc;
      pc.console.characterDevice = characterDevice;
      pc.control.breakAtPoll = poll;
      ASSERT_EQ(pc.run(), kEndedWith255) << "break at poll " << poll;
      // What was written before the break is all there is, flushed.
      const test::PollRecord& then = reference.control.record[static_cast<size_t>(poll - 1)];
      EXPECT_EQ(pc.console.output, reference.console.output.substr(0, then.outputBytes))
          << "break at poll " << poll;
      EXPECT_EQ(pc.io.accesses().size(), then.portAccesses) << "break at poll " << poll;
    }
  }
}

// Notes how many port accesses had happened when each phase began.
class AccessCountingObserver : public RunObserver {
 public:
  explicit AccessCountingObserver(const ScriptedPortIo& io) : io_(io) {}
  std::vector<std::pair<RunPhase, size_t>> begun;
  void phaseBegins(RunPhase phase, uint16_t) override {
    begun.push_back({phase, io_.accesses().size()});
  }

 private:
  const ScriptedPortIo& io_;
};

TEST(RunDiagnostic, AnObserverIsToldWhereEachPhaseBeginsAndChangesNothing) {
  FloatingBusPc plain;
  ASSERT_EQ(plain.run(), 0);
  FloatingBusPc pc;
  AccessCountingObserver observer(pc.io);
  ASSERT_EQ(runDiagnostic(pc.platform, &observer), 0);
  EXPECT_EQ(pc.io.accesses(), plain.io.accesses());
  EXPECT_EQ(pc.console.output, plain.console.output);

  // No UART answers on a floating bus: no port's loopback steps.
  const size_t endOfH = endOfFinalSequence(pc.io.accesses());
  const std::vector<std::pair<RunPhase, size_t>> expected = {
      {RunPhase::Presence, 0},  // the first access of the run is the presence test's
      {RunPhase::IrqAndFifo, observer.begun[1].second},
      {RunPhase::SharedIrq, observer.begun[1].second},
      {RunPhase::Loopback, observer.begun[1].second},
      {RunPhase::Restore, observer.begun[1].second},
      {RunPhase::InterruptControllerEnd, endOfH - 6},
      {RunPhase::Report, endOfH},
  };
  EXPECT_EQ(observer.begun, expected);
  EXPECT_GT(observer.begun[1].second, 0u);
}

TEST(RunDiagnostic, BreakDuringThePortListLeavesTheHardwareUntouched) {
  FloatingBusPc pc;
  pc.control.breakAtPoll = 5;  // four console writes of the banner, then the open
  EXPECT_EQ(pc.run(), kEndedWith255);
  EXPECT_EQ(pc.console.output, kBanner);
  EXPECT_EQ(pc.file.operations, 0);
  EXPECT_TRUE(pc.io.accesses().empty());
}

}  // namespace
}  // namespace zeltra
