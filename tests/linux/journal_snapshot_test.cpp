// Taking the journal from the ports and putting it back, access by access on
// a scripted bus: the first entry is taken by reads alone, the divisors need
// only LCR writes, and putting back clears only the probes' mask bits.
#include "platform/linux/journal_snapshot.h"

#include <gtest/gtest.h>

#include "hw/pic_registers.h"
#include "scripted_port_io.h"

namespace zeltra::linux_host {
namespace {

using test::Access;
using test::in;
using test::out;
using test::ScriptedPortIo;

TEST(JournalSnapshot, TheFirstEntryIsTakenByReadsAlone) {
  ScriptedPortIo io;
  io.answer(kPicMasterMask, 0xB8);
  io.answer(kPicSlaveMask, 0x9D);
  // 3F8 with DLAB clear: IER can be read, the divisor cannot.
  io.answer(0x3FB, 0x03);
  io.answer(0x3FC, 0x0B);
  io.answer(0x3F9, 0x08);
  // 2F8 with DLAB set: offsets 0 and 1 are the divisor latch.
  io.answer(0x2FB, 0x83);
  io.answer(0x2FC, 0x03);
  io.answer(0x2F8, 0x0C);
  io.answer(0x2F9, 0x00);
  PortJournal journal = journalByReads(io, {0x3F8, 0x2F8});

  for (const Access& access : io.accesses())
    EXPECT_EQ(access.kind, Access::In) << test::describe(access);
  // RBR (3F8 with DLAB clear) is never read: it would take a received byte.
  for (const Access& access : io.accesses())
    EXPECT_NE(access.port, 0x3F8) << test::describe(io.accesses());
  EXPECT_EQ(journal.masterMask, 0xB8);
  EXPECT_EQ(journal.slaveMask, 0x9D);
  EXPECT_TRUE(journal.masksMayHoldProbes);
  ASSERT_EQ(journal.ports.size(), 2u);
  EXPECT_EQ(journal.ports[0], (JournalledPort{0x3F8, 0x03, 0x0B, 0x08, 0, true, false}));
  EXPECT_EQ(journal.ports[1], (JournalledPort{0x2F8, 0x83, 0x03, 0, 0x000C, false, true}));
}

TEST(JournalSnapshot, TheDivisorsNeedOnlyLcrWrites) {
  ScriptedPortIo io;
  io.answer(0x3FB, 0x03);
  io.answer(0x3F8, 0x60);
  io.answer(0x3F9, 0x00);
  PortJournal journal;
  journal.ports.push_back({0x3F8, 0x03, 0x0B, 0x08, 0, true, false});
  // Known already from the reads: not touched again.
  journal.ports.push_back({0x2F8, 0x83, 0x03, 0, 0x000C, false, true});
  readDivisors(io, journal);

  EXPECT_EQ(test::describe(io.accesses()),
            test::describe({in(0x3FB, 0x03), out(0x3FB, 0x83), in(0x3F9, 0x00), in(0x3F8, 0x60),
                            out(0x3FB, 0x03)}));
  EXPECT_EQ(journal.ports[0].divisor, 0x0060);
  EXPECT_TRUE(journal.ports[0].divisorKnown);
  EXPECT_EQ(journal.ports[1].divisor, 0x000C);
}

TEST(JournalSnapshot, PutsBackLcrFirstAndOnlyWhatIsKnown) {
  struct Case {
    const char* what;
    JournalledPort port;
    uint8_t lcrNow;  // as the killed run left it
    std::vector<Access> expected;
  };
  const Case cases[] = {
      {"DLAB clear as found, left set mid-divisor",
       {0x3F8, 0x03, 0x0B, 0x08, 0x0060, true, true},
       0x83,
       {out(0x3FB, 0x03), in(0x3FB, 0x03), out(0x3FB, 0x83), out(0x3F8, 0x60), out(0x3F9, 0x00),
        out(0x3FB, 0x03), out(0x3FC, 0x0B), out(0x3F9, 0x08)}},
      {"DLAB set as found: IER lies behind the latch and was never reached",
       {0x2F8, 0x83, 0x03, 0, 0x000C, false, true},
       0x83,
       {out(0x2FB, 0x83), in(0x2FB, 0x83), out(0x2FB, 0x83), out(0x2F8, 0x0C), out(0x2F9, 0x00),
        out(0x2FB, 0x83), out(0x2FC, 0x03)}},
      {"a first entry alone: the divisor was not read, so not changed",
       {0x3E8, 0x00, 0x08, 0x00, 0, true, false},
       0x80,
       {out(0x3EB, 0x00), out(0x3EC, 0x08), out(0x3E9, 0x00)}},
  };
  for (const Case& c : cases) {
    ScriptedPortIo io;
    // LCR reads back what was last written to it.
    io.queue(static_cast<uint16_t>(c.port.base + 3), {c.port.lcr});
    putBackPort(io, c.port);
    EXPECT_EQ(test::describe(io.accesses()), test::describe(c.expected)) << c.what;
  }
}

TEST(JournalSnapshot, PutsBackOnlyTheMaskBitsAProbeSets) {
  struct Case {
    const char* what;
    bool mayHoldProbes;
    uint8_t masterFound, slaveFound, masterNow, slaveNow;
    std::vector<Access> expected;
    bool changed;
  };
  const Case cases[] = {
      {"killed in a probe: the probe's bits go, the found ones stay",
       true,
       0x42,
       0x01,
       0xFA,
       0xBF,
       {in(kPicMasterMask, 0xFA), out(kPicMasterMask, 0x42), in(kPicSlaveMask, 0xBF),
        out(kPicSlaveMask, 0x01)},
       true},
      {"the kernel masked IRQ 1 and 8 since: left masked",
       true,
       0x40,
       0x00,
       0xFA,
       0xBF,
       {in(kPicMasterMask, 0xFA), out(kPicMasterMask, 0x42), in(kPicSlaveMask, 0xBF),
        out(kPicSlaveMask, 0x01)},
       true},
      {"everything masked as found (an I/O APIC): nothing to clear",
       true,
       0xFF,
       0xFF,
       0xFF,
       0xFF,
       {in(kPicMasterMask, 0xFF), in(kPicSlaveMask, 0xFF)},
       false},
      {"as found already",
       true,
       0x42,
       0x01,
       0x42,
       0x01,
       {in(kPicMasterMask, 0x42), in(kPicSlaveMask, 0x01)},
       false},
      {"the probes were over: the masks are the kernel's",
       false,
       0x42,
       0x01,
       0xFA,
       0xBF,
       {},
       false},
  };
  for (const Case& c : cases) {
    ScriptedPortIo io;
    io.answer(kPicMasterMask, c.masterNow);
    io.answer(kPicSlaveMask, c.slaveNow);
    PortJournal journal;
    journal.masksMayHoldProbes = c.mayHoldProbes;
    journal.masterMask = c.masterFound;
    journal.slaveMask = c.slaveFound;
    EXPECT_EQ(putBackProbedMasks(io, journal), c.changed) << c.what;
    EXPECT_EQ(test::describe(io.accesses()), test::describe(c.expected)) << c.what;
  }
}

TEST(JournalSnapshot, JournalsEachListedBaseOnceThatTheRunMayTouch) {
  PortTable listed = {};
  for (uint16_t base :
       std::initializer_list<uint16_t>{0x3F8, 0x2F8, 0x3F8, 0xFFF9, 0xFFF8, 0x20, 0xCF8, 0x2E8})
    listed.ports[++listed.count].base = base;
  EXPECT_EQ(journalledBases(listed), (std::vector<uint16_t>{0x3F8, 0x2F8, 0xFFF8, 0x2E8}));
  EXPECT_TRUE(journalledBases(PortTable{}).empty());
}

}  // namespace
}  // namespace zeltra::linux_host
