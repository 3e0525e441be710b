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

// The run starts from a zeroed table, so a zero cell must read as a pair not
// yet tested, in every row and column the table holds.
TEST(PortTable, ClearResultsTouchesOnlyTheListedResults) {
  const PortTable zeroed = {};
  for (PortIndex i = 0; i <= kMaxPorts; ++i) {
    for (PortIndex j = 0; j <= kMaxPorts; ++j)
      ASSERT_EQ(zeroed.irqShare[i][j], NotTested) << int{i} << "," << int{j};
  }

  const uint8_t counts[] = {1, 3, kMaxPorts};
  for (uint8_t count : counts) {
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
