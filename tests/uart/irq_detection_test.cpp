// IRQ detection, draining and FIFO detection against a scripted bus: what
// the order of mask, OCW3, MCR and IER accesses protects, the candidate rule
// and the bound on every drain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "access_log.h"
#include "hw/board_ports.h"
#include "hw/pic_registers.h"
#include "hw/uart_registers.h"
#include "uart/irq_detection.h"

namespace zeltra::test {
namespace {

constexpr uint16_t kBase = 0x3F8;

// What the order of detectIrq's accesses protects, on a log: the probed
// lines are masked before OUT2 can drive them, the IRR is selected before
// it is read, each reading comes after the line has settled with the IER it
// is meant to see, and the UART and both masks are put back, the masks last.
void expectDetectIrqOrder(const AccessLog& log) {
  SCOPED_TRACE(describe(log));
  const uint16_t mcr = reg(kBase, MCR);
  const uint16_t ier = reg(kBase, IER);

  // Processor interrupts are left alone: only the masks hold the lines.
  EXPECT_EQ(std::count(log.begin(), log.end(), cli()), 0);

  const size_t out2On = firstIndex(log, writeSetting(mcr, MCR_OUT2));
  ASSERT_LT(out2On, log.size());
  EXPECT_LT(firstIndex(log, writeSetting(kPicMasterMask, kProbeMaskMaster)), out2On);
  EXPECT_LT(firstIndex(log, writeSetting(kPicSlaveMask, kProbeMaskSlave)), out2On);

  const std::vector<size_t> readings = indicesOf(log, readOf(kPicMasterCommand));
  ASSERT_EQ(readings.size(), 3u) << "before, during and after";
  EXPECT_LT(firstIndex(log, writeOf(kPicMasterCommand, kOcw3ReadIrr)), readings[0]);
  EXPECT_LT(firstIndex(log, writeOf(kPicSlaveCommand, kOcw3ReadIrr)), readings[0]);
  const uint8_t wantedIer[] = {0, IER_ETBEI, 0};
  for (size_t r = 0; r < readings.size(); ++r) {
    const size_t at = readings[r];
    SCOPED_TRACE("IRR reading " + std::to_string(r + 1));
    // The slave's IRR is read just before the master's.
    ASSERT_GE(at, 1 + kIrqSettleWrites);
    EXPECT_TRUE(readOf(kPicSlaveCommand)(log[at - 1]));
    // The line had the full settle delay, with OUT2 on and the IER wanted.
    const AccessLog settle(log.begin() + static_cast<std::ptrdiff_t>(at - 1 - kIrqSettleWrites),
                           log.begin() + static_cast<std::ptrdiff_t>(at - 1));
    EXPECT_EQ(settle, delayWrites(kIrqSettleWrites));
    EXPECT_EQ(writtenBefore(log, ier, at), wantedIer[r]);
    EXPECT_TRUE(writtenBefore(log, mcr, at).value_or(0) & MCR_OUT2);
  }
  // A drain after each IER 0, before the reading that should see no request.
  for (size_t r : {0u, 2u}) {
    const size_t ierOff =
        lastIndex(AccessLog(log.begin(), log.begin() + readings[r]), writeTo(ier));
    EXPECT_LT(firstIndex(log, readOf(reg(kBase, IIR)), ierOff), readings[r]);
  }

  EXPECT_EQ(notPutBack(log, {mcr, ier, kPicMasterMask, kPicSlaveMask}), std::vector<std::string>{});
  // The UART is quiet again before its line is unmasked.
  const size_t uartBack = std::max(lastIndex(log, writeTo(mcr)), lastIndex(log, writeTo(ier)));
  EXPECT_LT(uartBack, lastIndex(log, writeTo(kPicMasterMask)));
  EXPECT_LT(uartBack, lastIndex(log, writeTo(kPicSlaveMask)));
}

TEST(DetectIrq, MasksBeforeOut2ReadsEachSettledLineAndPutsEverythingBack) {
  ScriptedPortIo io;
  io.queue(reg(kBase, IER), {0x05});
  io.queue(reg(kBase, MCR), {0x03});
  io.answer(reg(kBase, IIR), IIR_NO_INT);  // nothing pending: each drain is one read
  io.queue(kPicMasterMask, {0x9C});
  io.queue(kPicSlaveMask, {0x9D});
  // The timer requests throughout; line 4 only while ETBEI is on.
  io.queue(kPicSlaveCommand, {0x00, 0x00, 0x00});
  io.queue(kPicMasterCommand, {0x01, 0x11, 0x01});

  EXPECT_EQ(detectIrq(io, kBase), 4);

  expectDetectIrqOrder(io.accesses());
  EXPECT_TRUE(io.interruptsEnabled());
}

struct CandidateCase {
  const char* what;
  uint16_t before;
  uint16_t during;
  uint16_t after;
  uint8_t line;
};

class CandidateRule : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateRule, PicksTheHighestLineThatFollowedTheInterrupt) {
  const CandidateCase& c = GetParam();
  ScriptedPortIo io;
  io.answer(reg(kBase, IIR), 0x01);
  io.queue(kPicSlaveCommand,
           {static_cast<uint8_t>(c.before >> 8), static_cast<uint8_t>(c.during >> 8),
            static_cast<uint8_t>(c.after >> 8)});
  io.queue(kPicMasterCommand, {static_cast<uint8_t>(c.before), static_cast<uint8_t>(c.during),
                               static_cast<uint8_t>(c.after)});

  EXPECT_EQ(detectIrq(io, kBase), c.line) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateRule,
    ::testing::Values(CandidateCase{"line 4 follows", 0x0000, 0x0010, 0x0000, 4},
                      CandidateCase{"line 10, not the cascade line 2", 0x0000, 0x0404, 0x0000, 10},
                      CandidateCase{"requesting before", 0x0010, 0x0010, 0x0000, 0},
                      CandidateCase{"still requesting after", 0x0000, 0x0010, 0x0010, 0},
                      CandidateCase{"a slave line beats a master line", 0x0000, 0x0210, 0x0000, 9},
                      CandidateCase{"5 and 7: the highest wins", 0x0000, 0x00A0, 0x0000, 7},
                      CandidateCase{"line 15", 0x0000, 0x8000, 0x0000, 15},
                      CandidateCase{"only line 0 is never reported", 0x0000, 0x0001, 0x0000, 0},
                      CandidateCase{"line 0 beside line 3", 0x0000, 0x0009, 0x0000, 3},
                      CandidateCase{"own line blocked, another follows", 0x0010, 0x0018, 0x0010, 3},
                      CandidateCase{"nothing follows", 0x0000, 0x0000, 0x0000, 0}));

TEST(DrainUart, StopsAtTheFirstIirWithNothingPending) {
  ScriptedPortIo io;
  io.queue(reg(kBase, IIR), {0xC4, 0xC2, 0xC1});
  io.answer(reg(kBase, RBR), 0x55);

  drainUart(io, kBase);

  const uint16_t iir = reg(kBase, IIR);
  const uint16_t rbr = reg(kBase, RBR);
  const AccessLog expected = {
      in(iir, 0xC4), in(rbr, 0x55), in(iir, 0xC2), in(rbr, 0x55), in(iir, 0xC1),
  };
  EXPECT_EQ(describe(io.accesses()), describe(expected));
}

size_t countReads(const AccessLog& log, uint16_t port) {
  size_t reads = 0;
  for (const Access& access : log) {
    if (access.kind == Access::In && access.port == port)
      ++reads;
  }
  return reads;
}

TEST(DrainUart, StuckIirEndsAfterExactly301Rounds) {
  ScriptedPortIo io;
  io.answer(reg(kBase, IIR), 0x00);  // an interrupt always pending

  drainUart(io, kBase);

  ASSERT_EQ(io.accesses().size(), 2u * kDrainRounds);
  for (size_t k = 0; k < io.accesses().size(); k += 2) {
    EXPECT_EQ(io.accesses()[k], in(reg(kBase, IIR), 0x00));
    EXPECT_EQ(io.accesses()[k + 1].port, reg(kBase, RBR));
  }
}

TEST(DetectIrq, StuckIirBoundsBothDrainsAndStillPutsEverythingBack) {
  ScriptedPortIo io;
  io.answer(reg(kBase, IIR), 0x00);
  io.answer(reg(kBase, IER), 0x00);
  io.answer(reg(kBase, MCR), 0x01);
  io.answer(kPicMasterMask, 0xB8);
  io.answer(kPicSlaveMask, 0x9D);
  io.answer(kPicSlaveCommand, 0x00);
  io.answer(kPicMasterCommand, 0x00);

  EXPECT_EQ(detectIrq(io, kBase), 0);

  EXPECT_EQ(countReads(io.accesses(), reg(kBase, IIR)), 2u * kDrainRounds);
  EXPECT_EQ(countReads(io.accesses(), reg(kBase, RBR)), 2u * kDrainRounds);
  expectDetectIrqOrder(io.accesses());
}

struct FifoCase {
  const char* chip;
  uint8_t iir;
  bool hasFifo;
};

class DetectFifo : public ::testing::TestWithParam<FifoCase> {};

TEST_P(DetectFifo, EnablesFifosAndSwitchesThemOffWhereIirBit6StaysClear) {
  const FifoCase& c = GetParam();
  ScriptedPortIo io;
  io.answer(reg(kBase, IIR), c.iir);

  EXPECT_EQ(detectFifo(io, kBase), c.hasFifo) << c.chip;

  AccessLog expected = {out(reg(kBase, FCR), FCR_ENABLE), out(kIoDelayPort, 0x00),
                        in(reg(kBase, IIR), c.iir)};
  if (!c.hasFifo)
    expected.push_back(out(reg(kBase, FCR), 0x00));
  EXPECT_EQ(describe(io.accesses()), describe(expected)) << c.chip;
}

INSTANTIATE_TEST_SUITE_P(Chips, DetectFifo,
                         ::testing::Values(FifoCase{"16550A", 0xC1, true},
                                           FifoCase{"16550 with broken FIFOs", 0x81, false},
                                           FifoCase{"8250 or 16450", 0x01, false},
                                           FifoCase{"bit 6 alone", 0x41, true}));

TEST(DetectIrqsAndFifos, TestsPresentPortsOneAfterAnotherAndSkipsAbsentOnes) {
  ScriptedPortIo io;
  io.answer(reg(0x3F8, IIR), 0xC1);
  io.answer(reg(0x3E8, IIR), 0x01);
  io.queue(kPicSlaveCommand, {0, 0, 0, 0, 0, 0});
  io.queue(kPicMasterCommand, {0x00, 0x10, 0x00, 0x00, 0x08, 0x00});
  PortTable table = {};
  table.count = 3;
  table.ports[1].present = 1;
  table.ports[1].base = 0x3F8;
  table.ports[2].present = 0;
  table.ports[2].base = 0x2F8;
  table.ports[3].present = 1;
  table.ports[3].base = 0x3E8;

  detectIrqsAndFifos(io, table);

  EXPECT_EQ(table.ports[1].irq, 4);
  EXPECT_EQ(table.ports[1].hasFifo, 1);
  EXPECT_EQ(table.ports[2].irq, 0);
  EXPECT_EQ(table.ports[2].hasFifo, 0);
  EXPECT_EQ(table.ports[3].irq, 3);
  EXPECT_EQ(table.ports[3].hasFifo, 0);
  EXPECT_TRUE(accessesAt(io.accesses(), 0x2F8).empty());

  // Port 1's FIFO test is over before port 3 is first touched.
  const AccessLog& log = io.accesses();
  size_t firstOf3 = 0;
  while (firstOf3 < log.size() && accessesAt({log[firstOf3]}, 0x3E8).empty())
    ++firstOf3;
  ASSERT_GE(firstOf3, 3u);
  EXPECT_EQ(log[firstOf3 - 3], out(reg(0x3F8, FCR), FCR_ENABLE));
  EXPECT_EQ(log[firstOf3 - 1], in(reg(0x3F8, IIR), 0xC1));
}

}  // namespace
}  // namespace zeltra::test
