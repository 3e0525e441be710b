#include "base/port_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zeltra {
namespace {

// A table with every byte set, so a cleared field shows.
PortTable filledTable(uint8_t count) {
  PortTable table;
  std::memset(&table, 0xA5, sizeof table);
  for (PortIndex i = 0; i <= kMaxPorts; ++i) {
    for (PortIndex j = 0; j <= kMaxPorts; ++j)
      table.irqShare[i][j] = Shareable;
  }
  table.count = count;
  return table;
}

TEST(PortTable, DefaultPortsAreTheFourStandardBases) {
  EXPECT_EQ(kMaxPorts, 16);
  EXPECT_EQ(kDefaultPortCount, 4);
  EXPECT_EQ(kDefaultPorts[1], 0x3F8);
  EXPECT_EQ(kDefaultPorts[2], 0x2F8);
  EXPECT_EQ(kDefaultPorts[3], 0x3E8);
  EXPECT_EQ(kDefaultPorts[4], 0x2E8);
  EXPECT_EQ(NotTested, 0);
  EXPECT_EQ(NonShareable, 1);
  EXPECT_EQ(Shareable, 2);
}

TEST(PortTable, ClearResultsTouchesOnlyTheListedResults) {
  for (uint8_t count : {1, 3, 16}) {
    PortTable table = filledTable(count);
    const PortTable before = table;
    clearResults(table);
    for (PortIndex i = 0; i <= kMaxPorts; ++i) {
      const bool listed = i >= 1 && i <= count;
      const PortState& port = table.ports[i];
      const PortState& old = before.ports[i];
      EXPECT_EQ(port.loopbackDivisor, listed ? 0 : old.loopbackDivisor) << "port " << int{i};
      EXPECT_EQ(port.irq, listed ? 0 : old.irq);
      EXPECT_EQ(port.present, listed ? 0 : old.present);
      // Fields the probes always write before they are read stay as they were.
      EXPECT_EQ(port.base, old.base);
      EXPECT_EQ(port.hasFifo, old.hasFifo);
      EXPECT_EQ(port.savedMcr, old.savedMcr);
      EXPECT_EQ(port.savedDivisor, old.savedDivisor);
      EXPECT_EQ(port.rtsCtsOk, old.rtsCtsOk);
      EXPECT_EQ(port.dtrDelayTicks, old.dtrDelayTicks);
      for (PortIndex j = 0; j <= kMaxPorts; ++j) {
        const bool cell = listed && j >= 1 && j <= count;
        EXPECT_EQ(table.irqShare[i][j], cell ? NotTested : Shareable) << int{i} << "," << int{j};
      }
    }
    EXPECT_EQ(table.count, count);
  }
}

}  // namespace
}  // namespace zeltra
