#include "app/run_diagnostic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_host.h"
#include "hw/pic_registers.h"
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
  Platform platform{io, console, file, control, FinalControllerState::BiosMasks};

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

// Notes how many port accesses had happened when each phase began.
class AccessCountingObserver : public RunObserver {
 public:
  explicit AccessCountingObserver(const ScriptedPortIo& io) : io_(io) {}
  std::vector<std::pair<RunPhase, size_t>> begun;
  void phaseBegins(RunPhase phase, uint16_t) override {
    begun.push_back({phase, io_.accesses().size()});
  }
  // Where `phase` began; fails the test when it never did.
  size_t start(RunPhase phase) const {
    for (const auto& [begunPhase, accesses] : begun) {
      if (begunPhase == phase)
        return accesses;
    }
    ADD_FAILURE() << "phase " << static_cast<int>(phase) << " never began";
    return 0;
  }

 private:
  const ScriptedPortIo& io_;
};

// A run of `pc` with an observer: where its phases began.
AccessCountingObserver observedRun(FloatingBusPc& pc) {
  AccessCountingObserver observer(pc.io);
  EXPECT_EQ(runDiagnostic(pc.platform, &observer), 0);
  return observer;
}

bool isControllerPort(const Access& access) {
  return access.port == kPicMasterCommand || access.port == kPicMasterMask ||
         access.port == kPicSlaveCommand || access.port == kPicSlaveMask;
}

TEST(RunDiagnostic, FloatingBusRunPrintsTheBannerAndWritesTheDefaultList) {
  for (bool characterDevice : {true, false}) {
    FloatingBusPc pc;
    pc.console.characterDevice = characterDevice;
    EXPECT_EQ(pc.run(), 0);
    EXPECT_EQ(pc.console.output.substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(pc.file.content, kDefaultFile);
    // The master controller is left as a PC BIOS leaves it.
    const std::vector<Access>& log = pc.io.accesses();
    auto lastMask = std::find_if(log.rbegin(), log.rend(), [](const Access& access) {
      return access.kind == Access::Out && access.port == kPicMasterMask;
    });
    ASSERT_NE(lastMask, log.rend());
    EXPECT_EQ(lastMask->value, kFinalMasterMask);
    EXPECT_TRUE(pc.io.interruptsEnabled());
  }
}

// The platform chooses how the run ends on the interrupt controllers: under
// a kernel no controller port is written, and nothing else of the run
// changes.
TEST(RunDiagnostic, UnderAKernelTheEndWritesNoControllerPort) {
  FloatingBusPc dos;
  FloatingBusPc kernel;
  kernel.platform.finalControllers = FinalControllerState::AsFound;
  const AccessCountingObserver dosPhases = observedRun(dos);
  const AccessCountingObserver kernelPhases = observedRun(kernel);

  const size_t dosEndBegins = dosPhases.start(RunPhase::InterruptControllerEnd);
  const size_t dosEndEnds = dosPhases.start(RunPhase::Report);
  ASSERT_LT(dosEndBegins, dosEndEnds);
  EXPECT_EQ(kernelPhases.start(RunPhase::InterruptControllerEnd),
            kernelPhases.start(RunPhase::Report));
  std::vector<Access> expected = dos.io.accesses();
  expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(dosEndBegins),
                 expected.begin() + static_cast<std::ptrdiff_t>(dosEndEnds));
  EXPECT_EQ(kernel.io.accesses(), expected);
  EXPECT_EQ(kernel.console.output, dos.console.output);
  // No UART answers, so nothing else of the run reaches a controller.
  EXPECT_TRUE(
      std::none_of(kernel.io.accesses().begin(), kernel.io.accesses().end(), isControllerPort));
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

TEST(RunDiagnostic, ConsoleBreakIsTakenOnlyBeforeTheHardwareOrAfterTheControllersEnd) {
  FloatingBusPc reference;
  const size_t reportBegins = observedRun(reference).start(RunPhase::Report);
  ASSERT_GT(reportBegins, 0u);
  for (const test::PollRecord& poll : reference.control.record) {
    const uint64_t accesses = poll.portAccesses;
    EXPECT_TRUE(accesses == 0 || accesses >= reportBegins)
        << "a poll after " << accesses << " accesses";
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

TEST(RunDiagnostic, AnObserverIsToldWhereEachPhaseBeginsAndChangesNothing) {
  FloatingBusPc plain;
  ASSERT_EQ(plain.run(), 0);
  FloatingBusPc pc;
  const AccessCountingObserver observer = observedRun(pc);
  EXPECT_EQ(pc.io.accesses(), plain.io.accesses());
  EXPECT_EQ(pc.console.output, plain.console.output);

  // No UART answers on a floating bus: no port's loopback steps, and the
  // first controller access of the run is the end sequence's. It begins
  // with the uninterrupted section around that access, and the report
  // after the last controller access.
  const std::vector<Access>& log = pc.io.accesses();
  size_t controllersFirst =
      static_cast<size_t>(std::find_if(log.begin(), log.end(), isControllerPort) - log.begin());
  const size_t controllersDone =
      static_cast<size_t>(log.rend() - std::find_if(log.rbegin(), log.rend(), isControllerPort));
  ASSERT_LT(controllersFirst, log.size());
  ASSERT_GT(controllersFirst, 0u);
  if (log[controllersFirst - 1] == test::cli())
    --controllersFirst;
  ASSERT_EQ(observer.begun.size(), 7u);
  const std::vector<std::pair<RunPhase, size_t>> expected = {
      {RunPhase::Presence, 0},  // the first access of the run is the presence test's
      {RunPhase::IrqAndFifo, observer.begun[1].second},
      {RunPhase::SharedIrq, observer.begun[1].second},
      {RunPhase::Loopback, observer.begun[1].second},
      {RunPhase::Restore, observer.begun[1].second},
      {RunPhase::InterruptControllerEnd, controllersFirst},
      {RunPhase::Report, controllersDone},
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
