// The shared-IRQ test against a scripted bus: which pairs are tested, in
// which order, and that one holder's OUT2 is raised at a time.
#include <gtest/gtest.h>

#include <utility>

#include "access_log.h"
#include "hw/pic_registers.h"
#include "hw/uart_registers.h"
#include "uart/shared_irq.h"

namespace zeltra::test {
namespace {

struct Port {
  uint16_t base;
  uint8_t irq;
  uint8_t present;
  uint8_t savedMcr;
};

PortTable tableOf(std::initializer_list<Port> ports) {
  PortTable table = {};
  for (const Port& p : ports) {
    PortState& state = table.ports[++table.count];
    state.base = p.base;
    state.irq = p.irq;
    state.present = p.present;
    state.savedMcr = p.savedMcr;
  }
  return table;
}

class SharedIrqs : public ::testing::Test {
 protected:
  // Ports 1, 3 and 5 share line 4; port 2 is alone on line 3, port 4 is
  // absent and port 6 has no line.
  PortTable table = tableOf({{0x3F8, 4, 1, 0x0B},
                             {0x2F8, 3, 1, 0x00},
                             {0x3E8, 4, 1, 0x03},
                             {0x2E8, 4, 0, 0x00},
                             {0x2A0, 4, 1, 0x1B},
                             {0x280, 0, 1, 0x08}});
  ScriptedPortIo io;

  void SetUp() override {
    for (PortIndex n = 1; n <= table.count; ++n) {
      const PortState& port = table.ports[n];
      io.answer(reg(port.base, IIR), 0x01);
      io.answer(reg(port.base, IER), 0x00);
      io.answer(reg(port.base, MCR), port.savedMcr & MCR_QUIET_MASK);
    }
    io.answer(kPicMasterMask, 0xB8);
    io.answer(kPicSlaveMask, 0x9D);
    io.answer(kPicSlaveCommand, 0x00);
    // Six pairs, three IRR reads each: the probed port's line follows in
    // pairs 1, 3 (on another line) and 5.
    io.queue(kPicMasterCommand, {0, 0x10, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0});
  }
};

TEST_F(SharedIrqs, TestsOrderedPairsOnOneLineInRowOrder) {
  testSharedIrqs(io, table);

  // Every MCR write: the holder's OUT2 up, the probed port's own OUT2 up and
  // back inside detectIrq, then the holder back to its quiet state.
  auto pair = [](uint16_t holder, uint8_t holderMcr, uint16_t probed, uint8_t probedMcr) {
    return AccessLog{out(reg(holder, MCR), holderMcr | MCR_OUT2),
                     out(reg(probed, MCR), (probedMcr & MCR_QUIET_MASK) | MCR_OUT2),
                     out(reg(probed, MCR), probedMcr & MCR_QUIET_MASK),
                     out(reg(holder, MCR), holderMcr & MCR_QUIET_MASK)};
  };
  AccessLog expected;
  append(expected, pair(0x3F8, 0x0B, 0x3E8, 0x03));
  append(expected, pair(0x3F8, 0x0B, 0x2A0, 0x1B));
  append(expected, pair(0x3E8, 0x03, 0x3F8, 0x0B));
  append(expected, pair(0x3E8, 0x03, 0x2A0, 0x1B));
  append(expected, pair(0x2A0, 0x1B, 0x3F8, 0x0B));
  append(expected, pair(0x2A0, 0x1B, 0x3E8, 0x03));
  AccessLog mcrWrites;
  for (const Access& access : io.accesses()) {
    if (access.kind == Access::Out && (access.port & 7) == MCR)
      mcrWrites.push_back(access);
  }
  EXPECT_EQ(describe(mcrWrites), describe(expected));

  // Port 2 is alone on its line, port 4 absent, port 6 without a line.
  EXPECT_TRUE(accessesAt(io.accesses(), 0x2F8).empty());
  EXPECT_TRUE(accessesAt(io.accesses(), 0x2E8).empty());
  EXPECT_TRUE(accessesAt(io.accesses(), 0x280).empty());
}

TEST_F(SharedIrqs, DrainsTheHolderBeforeRaisingItsOut2) {
  testSharedIrqs(io, table);

  const AccessLog start(io.accesses().begin(), io.accesses().begin() + 3);
  const AccessLog expected = {in(0x3FA, 0x01), out(0x3FC, 0x0B), in(0x3E9, 0x00)};
  EXPECT_EQ(describe(start), describe(expected));
}

TEST_F(SharedIrqs, RecordsEveryTestedCellAndNoOther) {
  testSharedIrqs(io, table);

  // Any line counts as seen, even one other than the probed port's own.
  const std::pair<PortIndex, PortIndex> shareable[] = {{1, 3}, {3, 1}, {5, 1}};
  const std::pair<PortIndex, PortIndex> blocked[] = {{1, 5}, {3, 5}, {5, 3}};
  ShareResult expected[kMaxPorts + 1][kMaxPorts + 1] = {};
  for (auto [i, j] : shareable)
    expected[i][j] = Shareable;
  for (auto [i, j] : blocked)
    expected[i][j] = NonShareable;
  for (int i = 0; i <= kMaxPorts; ++i) {
    for (int j = 0; j <= kMaxPorts; ++j) {
      EXPECT_EQ(table.irqShare[i][j], expected[i][j]) << "[" << i << "][" << j << "]";
    }
  }
}

TEST(SharedIrqsAlone, NoTwoPortsOnOneLineTouchesNothing) {
  ScriptedPortIo io;
  PortTable table = tableOf({{0x3F8, 4, 1, 0x0B}, {0x2F8, 3, 1, 0x0B}});

  testSharedIrqs(io, table);

  EXPECT_TRUE(io.accesses().empty());
}

}  // namespace
}  // namespace zeltra::test
