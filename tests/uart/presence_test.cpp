// Presence test, divisor accessors, snapshot and restore against a scripted
// bus: what the order of accesses protects (DLAB around every latch access,
// the probe write before LCR's read-back, every register put back), and the
// exact accesses of the short accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "access_log.h"
#include "hw/uart_registers.h"
#include "uart/uart_presence.h"

namespace zeltra::test {
namespace {

constexpr uint16_t kBase = 0x3F8;

AccessLog detectOnly(uint8_t floating, uint16_t base) {
  ScriptedPortIo io(floating);
  detectUart(io, base);
  return io.accesses();
}

// What the bus answers at the probed base: the value of a port nothing
// drives, and what is queued on top of it.
struct DetectCase {
  const char* name;
  uint8_t floating;
  void (*script)(ScriptedPortIo& io);  // may be null
  bool found;
  bool latchTried;   // LCR read back with DLAB, so the divisor latch was tried
  bool dlmReadBack;  // DLL held its complement, so DLM was read back as well
};

void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

class DetectUartOnBus : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectUartOnBus, ProbesUninterruptedAndPutsEveryRegisterBack) {
  const DetectCase& c = GetParam();
  ScriptedPortIo io(c.floating);
  if (c.script != nullptr)
    c.script(io);

  EXPECT_EQ(detectUart(io, kBase), c.found);

  const AccessLog& log = io.accesses();
  ASSERT_GE(log.size(), 2u);
  SCOPED_TRACE(describe(log));
  // One uninterrupted section from the first access to the last.
  EXPECT_EQ(log.front(), cli());
  EXPECT_EQ(log.back(), sti());
  EXPECT_EQ(std::count(log.begin(), log.end(), cli()), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), sti()), 1);

  // OUT2 goes off first, every other MCR bit as found, so nothing the probe
  // does reaches the IRQ line; and it comes back last.
  const size_t firstWrite = firstIndex(log, [](const Access& a) { return a.kind == Access::Out; });
  ASSERT_LT(firstWrite, log.size());
  EXPECT_EQ(log[firstWrite].port, reg(kBase, MCR));
  EXPECT_EQ(log[firstWrite].value, log[firstIndex(log, readOf(reg(kBase, MCR)))].value & ~MCR_OUT2);
  EXPECT_EQ(lastIndex(log, writeTo(reg(kBase, MCR))), log.size() - 2);

  // The probe write of DLM falls between the LCR write that sets DLAB and
  // LCR's read-back, so a bus that echoes the last value written cannot pass
  // for an LCR.
  const size_t dlabOn = firstIndex(log, writeSetting(reg(kBase, LCR), LCR_DLAB));
  const size_t probe = firstIndex(log, writeOf(reg(kBase, DLM), 0x00), dlabOn);
  const size_t readBack = firstIndex(log, readOf(reg(kBase, LCR)), dlabOn);
  EXPECT_LT(dlabOn, probe);
  EXPECT_LT(probe, readBack);
  EXPECT_LT(readBack, log.size());

  // Offsets 0 and 1 are reached only while LCR holds DLAB: the divisor
  // latch, never RBR, THR or IER.
  for (uint16_t offset : {DLL, DLM}) {
    for (size_t k : indicesOf(log, [&](const Access& a) { return a.port == reg(kBase, offset); })) {
      std::optional<uint8_t> lcr = writtenBefore(log, reg(kBase, LCR), k);
      EXPECT_TRUE(lcr && (*lcr & LCR_DLAB) != 0) << "access " << k << " without DLAB";
    }
  }

  // The latch test writes the complements of what it read, and reads DLM
  // back only once DLL held its complement.
  const size_t dllWrites = indicesOf(log, writeTo(reg(kBase, DLL))).size();
  EXPECT_EQ(dllWrites != 0, c.latchTried);
  if (c.latchTried) {
    const size_t lowRead = firstIndex(log, readOf(reg(kBase, DLL)));
    const size_t highRead = firstIndex(log, readOf(reg(kBase, DLM)), lowRead);
    const size_t lowComplement = firstIndex(log, writeTo(reg(kBase, DLL)));
    const size_t highComplement = firstIndex(log, writeTo(reg(kBase, DLM)), lowComplement);
    ASSERT_LT(highComplement, log.size());
    EXPECT_EQ(log[lowComplement].value, static_cast<uint8_t>(~log[lowRead].value));
    EXPECT_EQ(log[highComplement].value, static_cast<uint8_t>(~log[highRead].value));
    const size_t lowBack = firstIndex(log, readOf(reg(kBase, DLL)), highComplement);
    const size_t highBack = firstIndex(log, readOf(reg(kBase, DLM)), highComplement);
    EXPECT_LT(lowBack, log.size());
    EXPECT_EQ(highBack < log.size(), c.dlmReadBack);
  }

  // Every register the probe wrote holds what it first read there.
  EXPECT_EQ(notPutBack(log, {reg(kBase, MCR), reg(kBase, LCR), reg(kBase, DLL), reg(kBase, DLM)}),
            std::vector<std::string>{});
}

std::vector<DetectCase> detectCases() {
  return {
      {"AnsweringUart", 0xFF,
       [](ScriptedPortIo& io) {
         queueAnsweringUart(io, kBase, /*mcr=*/0x0B, /*lcr=*/0x03, /*dll=*/0x0C, /*dlm=*/0x00);
       },
       true, true, true},
      // LCR reads 0xFF, which equals LCR | DLAB, so the latch is tried; DLL
      // does not hold its complement, so DLM is not read back.
      {"FloatingBusFailsTheComplementTestWithoutReadingDlmBack", 0xFF, nullptr, false, true, false},
      {"AllZeroBusFailsTheLcrTestAndSkipsTheLatch", 0x00, nullptr, false, false, false},
      // DLL holds its complement, DLM stays at 0: not a divisor latch.
      {"LatchWhoseHighByteDoesNotHoldIsNoUart", 0xFF,
       [](ScriptedPortIo& io) {
         io.queue(reg(kBase, MCR), {0x00});
         io.queue(reg(kBase, LCR), {0x03, 0x83});
         io.queue(reg(kBase, DLM), {0x00, 0x00, 0x00});
         io.queue(reg(kBase, DLL), {0x0C, 0xF3});
       },
       false, true, true},
  };
}

INSTANTIATE_TEST_SUITE_P(BusValues, DetectUartOnBus, ::testing::ValuesIn(detectCases()),
                         [](const ::testing::TestParamInfo<DetectCase>& instance) {
                           return instance.param.name;
                         });

TEST(DetectUart, PutsBackTheDivisorHighByteAfterTheProbeWrite) {
  // 300 baud: divisor 0x0180. The probe write zeroes DLM, so DLM is read as 0
  // inside the test; the byte read before it must be written back last.
  ScriptedPortIo io;
  queueAnsweringUart(io, kBase, 0x03, 0x03, /*dll=*/0x80, /*dlm=*/0x01);

  EXPECT_TRUE(detectUart(io, kBase));

  AccessLog latchWrites;
  for (const Access& access : io.accesses()) {
    if (access.kind == Access::Out &&
        (access.port == reg(kBase, DLL) || access.port == reg(kBase, DLM)))
      latchWrites.push_back(access);
  }
  const AccessLog expected = {
      out(reg(kBase, DLM), 0x00),                              // probe
      out(reg(kBase, DLL), 0x7F), out(reg(kBase, DLM), 0xFF),  // complements
      out(reg(kBase, DLL), 0x80), out(reg(kBase, DLM), 0x00),  // as read in the test
      out(reg(kBase, DLM), 0x01),                              // as found
  };
  EXPECT_EQ(describe(latchWrites), describe(expected));
}

// A UART decodes eight ports from its base; for a base above 0xFFF8 some of
// them would lie past 0xFFFF, and the 16-bit register arithmetic would wrap
// round to the DMA controller at port 0. Such a base is never touched.
TEST(DetectUart, NeverTouchesABaseWhoseRegistersPassTheTopOfThePortSpace) {
  for (uint32_t base = 0xFFF9; base <= 0xFFFF; ++base) {
    ScriptedPortIo io;
    EXPECT_FALSE(detectUart(io, static_cast<uint16_t>(base))) << std::hex << base;
    EXPECT_TRUE(io.accesses().empty()) << std::hex << base << ": " << describe(io.accesses());
  }
  ScriptedPortIo highest;
  queueAnsweringUart(highest, 0xFFF8, 0x00, 0x03, 0x0C, 0x00);
  EXPECT_TRUE(detectUart(highest, 0xFFF8));
}

// Aimed at the system board's ports or the PCI configuration ports, the
// probe would write the interrupt controllers' masks, the timer, the A20 gate
// at 0x92 or a PCI device's configuration. Such a base reads as no UART
// without a single access, and the first base past each range is probed.
TEST(DetectUart, NeverTouchesABaseThatReachesTheBoardOrPciConfigurationPorts) {
  for (uint32_t base : {0x000u, 0x020u, 0x091u, 0x0A0u, 0x0F8u, 0xCF1u, 0xCF8u, 0xCFFu}) {
    ScriptedPortIo io;
    queueAnsweringUart(io, static_cast<uint16_t>(base), 0x00, 0x03, 0x0C, 0x00);
    EXPECT_FALSE(detectUart(io, static_cast<uint16_t>(base))) << std::hex << base;
    EXPECT_TRUE(io.accesses().empty()) << std::hex << base << ": " << describe(io.accesses());
  }
  for (uint16_t base : {uint16_t{0x100}, uint16_t{0xCF0}, uint16_t{0xD00}}) {
    ScriptedPortIo io;
    queueAnsweringUart(io, base, 0x00, 0x03, 0x0C, 0x00);
    EXPECT_TRUE(detectUart(io, base)) << std::hex << base;
  }
}

TEST(DivisorLatch, ReadsHighThenLowAndPutsLcrBack) {
  ScriptedPortIo io;
  io.queue(reg(kBase, LCR), {0x1B});
  io.queue(reg(kBase, DLM), {0x01});
  io.queue(reg(kBase, DLL), {0x80});

  EXPECT_EQ(readDivisor(io, kBase), 0x0180);

  const AccessLog expected = {
      in(reg(kBase, LCR), 0x1B), out(reg(kBase, LCR), 0x9B), in(reg(kBase, DLM), 0x01),
      in(reg(kBase, DLL), 0x80), out(reg(kBase, LCR), 0x1B),
  };
  EXPECT_EQ(describe(io.accesses()), describe(expected));
}

TEST(DivisorLatch, WritesLowThenHighAndPutsLcrBack) {
  ScriptedPortIo io;
  io.queue(reg(kBase, LCR), {0x03});

  writeDivisor(io, kBase, 0x0180);

  const AccessLog expected = {
      in(reg(kBase, LCR), 0x03),  out(reg(kBase, LCR), 0x83), out(reg(kBase, DLL), 0x80),
      out(reg(kBase, DLM), 0x01), out(reg(kBase, LCR), 0x03),
  };
  EXPECT_EQ(describe(io.accesses()), describe(expected));
}

PortTable tableOf(std::initializer_list<uint16_t> bases) {
  PortTable table = {};
  for (uint16_t base : bases)
    table.ports[++table.count].base = base;
  return table;
}

TEST(ProbePorts, SnapshotsInOrderThenQuietensAndSkipsSilentAddresses) {
  ScriptedPortIo io;
  queueAnsweringUart(io, 0x3F8, /*mcr=*/0x1B, 0x03, /*dll=*/0x80, /*dlm=*/0x01);
  io.queue(reg(0x3F8, MCR), {0x1B});
  io.queue(reg(0x3F8, MSR), {0xB1});
  io.queue(reg(0x3F8, IER), {0x05});
  io.queue(reg(0x3F8, LCR), {0x03});
  io.queue(reg(0x3F8, DLM), {0x01});
  io.queue(reg(0x3F8, DLL), {0x80});
  PortTable table = tableOf({0x3F8, 0x2F8});

  probePorts(io, table);

  const PortState& found = table.ports[1];
  EXPECT_EQ(found.present, 1);
  EXPECT_EQ(found.savedMcr, 0x1B);
  EXPECT_EQ(found.savedMsr, 0xB1);
  EXPECT_EQ(found.savedIer, 0x05);
  EXPECT_EQ(found.savedDivisor, 0x0180);

  // What the presence test alone does to an answering UART comes first.
  ScriptedPortIo reference;
  queueAnsweringUart(reference, 0x3F8, 0x1B, 0x03, 0x80, 0x01);
  detectUart(reference, 0x3F8);
  AccessLog afterDetect = accessesAt(io.accesses(), 0x3F8);
  const AccessLog detect = accessesAt(reference.accesses(), 0x3F8);
  ASSERT_GT(afterDetect.size(), detect.size());
  const auto detectEnd = afterDetect.begin() + static_cast<std::ptrdiff_t>(detect.size());
  EXPECT_EQ(describe(AccessLog(afterDetect.begin(), detectEnd)), describe(detect));
  afterDetect.erase(afterDetect.begin(), detectEnd);
  const AccessLog expected = {
      in(0x3FC, 0x1B),  in(0x3FE, 0xB1),  in(0x3F9, 0x05),  // MCR, MSR, IER
      in(0x3FB, 0x03),  out(0x3FB, 0x83), in(0x3F9, 0x01),
      in(0x3F8, 0x80),  out(0x3FB, 0x03), out(0x3F9, 0x00),  // IER 0
      out(0x3FC, 0x03),                                      // OUT2 and LOOP off
  };
  EXPECT_EQ(describe(afterDetect), describe(expected));

  // Where nothing answered only the presence test ran and nothing was recorded.
  EXPECT_EQ(table.ports[2].present, 0);
  EXPECT_EQ(table.ports[2].savedMcr, 0);
  EXPECT_EQ(table.ports[2].savedDivisor, 0);
  EXPECT_EQ(describe(accessesAt(io.accesses(), 0x2F8)),
            describe(accessesAt(detectOnly(0xFF, 0x2F8), 0x2F8)));
}

TEST(RestorePorts, WritesTheSnapshotBackToAPortThatAnswersAgain) {
  ScriptedPortIo io;
  queueAnsweringUart(io, 0x3F8, /*mcr=*/0x03, 0x03, /*dll=*/0x01, /*dlm=*/0x00);
  io.queue(reg(0x3F8, LCR), {0x03});
  PortTable table = tableOf({0x3F8});
  PortState& port = table.ports[1];
  port.present = 1;
  port.savedDivisor = 0x0180;
  port.savedMcr = 0x1B;
  port.savedIer = 0x05;

  restorePorts(io, table);

  ScriptedPortIo reference;
  queueAnsweringUart(reference, 0x3F8, 0x03, 0x03, 0x01, 0x00);
  detectUart(reference, 0x3F8);
  AccessLog expected = reference.accesses();
  append(expected, {
                       in(0x3FB, 0x03), out(0x3FB, 0x83), out(0x3F8, 0x80), out(0x3F9, 0x01),
                       out(0x3FB, 0x03),  // divisor
                       out(0x3FC, 0x1B),  // MCR
                       out(0x3F9, 0x05),  // IER
                   });
  EXPECT_EQ(describe(io.accesses()), describe(expected));
}

TEST(RestorePorts, LeavesAloneAnAddressThatAnswersOnlyNow) {
  // No UART answered at 0x2F8 in the first presence tests, so its snapshot is all zeros; one
  // answering now must not get divisor 0, MCR 0 and IER 0.
  ScriptedPortIo io;
  queueAnsweringUart(io, 0x2F8, 0x0B, 0x03, 0x0C, 0x00);
  PortTable table = tableOf({0x2F8});

  restorePorts(io, table);

  EXPECT_TRUE(accessesAt(io.accesses(), 0x2F8).empty()) << describe(io.accesses());
}

TEST(RestorePorts, WritesNothingBackToAPortThatNoLongerAnswers) {
  ScriptedPortIo io(0xFF);
  PortTable table = tableOf({0x3E8});
  table.ports[1].present = 1;
  table.ports[1].savedDivisor = 12;
  table.ports[1].savedMcr = 0x0B;

  restorePorts(io, table);

  EXPECT_EQ(describe(io.accesses()), describe(detectOnly(0xFF, 0x3E8)));
}

TEST(ProbeAndRestore, KeepTheirHandsOffABaseAtTheTopOfThePortSpace) {
  ScriptedPortIo io;
  PortTable table = tableOf({0xFFFD, 0x3F8});
  probePorts(io, table);
  table.ports[1].present = 1;  // as if it had answered
  restorePorts(io, table);
  EXPECT_EQ(table.ports[1].savedMcr, 0);
  EXPECT_TRUE(accessesAt(io.accesses(), 0xFFFD).empty());
  EXPECT_EQ(accessesAt(io.accesses(), 0x0000), AccessLog()) << "wrapped round to port 0";
  EXPECT_FALSE(accessesAt(io.accesses(), 0x3F8).empty());
}

}  // namespace
}  // namespace zeltra::test
