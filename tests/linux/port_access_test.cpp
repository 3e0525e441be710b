// The ports a run is granted: the board's fixed ports and offsets 0 to 6 of
// every listed base, and iopl(3) only when one of them lies above 0x3FF.
#include "platform/linux/port_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <set>
#include <vector>

#include "hw/board_ports.h"

namespace zeltra::linux_host {
namespace {

PortTable listing(std::initializer_list<uint16_t> bases) {
  PortTable table = {};
  for (uint16_t base : bases)
    table.ports[++table.count].base = base;
  return table;
}

using PortSet = std::set<uint16_t>;

PortSet portsOf(const std::vector<PortRange>& ranges) {
  PortSet ports;
  for (const PortRange& range : ranges) {
    for (uint32_t port = range.first; port < range.first + range.count; ++port)
      ports.insert(static_cast<uint16_t>(port));
  }
  return ports;
}

// Ranges given to ioperm: ascending, none empty, and no two that touch, so
// each run of consecutive ports is one call.
void expectSortedAndMerged(const std::vector<PortRange>& ranges, const char* what) {
  for (size_t k = 0; k < ranges.size(); ++k) {
    EXPECT_GT(ranges[k].count, 0u) << what;
    if (k + 1 < ranges.size()) {
      EXPECT_LT(ranges[k].first + ranges[k].count, ranges[k + 1].first) << what;
    }
  }
}

// The board's fixed ports (hw/board_ports.h) and the ports of `extra`.
PortSet withBoard(std::vector<PortRange> extra) {
  PortSet ports(std::begin(kRunBoardPorts), std::end(kRunBoardPorts));
  PortSet more = portsOf(extra);
  ports.insert(more.begin(), more.end());
  return ports;
}

TEST(PortAccess, BoardPortsAreTheFixedOnesOnly) {
  EXPECT_EQ(portsOf(boardPortRanges()), withBoard({}));
  expectSortedAndMerged(boardPortRanges(), "board");
}

TEST(PortAccess, EachListedBaseGetsOffsetsZeroToSix) {
  struct Case {
    const char* what;
    PortTable table;
    PortSet expected;
  };
  const Case cases[] = {
      {"the four default ports", listing({0x3F8, 0x2F8, 0x3E8, 0x2E8}),
       withBoard({{0x2E8, 7}, {0x2F8, 7}, {0x3E8, 7}, {0x3F8, 7}})},
      {"neighbouring bases merge", listing({0x300, 0x307}), withBoard({{0x300, 14}})},
      {"overlapping bases merge", listing({0x300, 0x304}), withBoard({{0x300, 11}})},
      {"a base that takes in a board port", listing({0x275}), withBoard({{0x275, 7}})},
      {"the highest base whose registers fit", listing({0xFFF8}), withBoard({{0xFFF8, 7}})},
      {"a base whose registers would pass 0xFFFF is not granted", listing({0xFFF9, 0xFFFC}),
       withBoard({})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portsOf(runPortRanges(c.table)), c.expected) << c.what;
    expectSortedAndMerged(runPortRanges(c.table), c.what);
  }
  // Offsets 0 to 6 of 0x275 take in LPT2's status register 0x279: one range.
  const std::vector<PortRange> around = runPortRanges(listing({0x275}));
  EXPECT_NE(std::find(around.begin(), around.end(), PortRange{0x275, 7}), around.end());
}

TEST(PortAccess, EntriesBeyondTheCountAreNotGranted) {
  PortTable table = listing({0x3F8, 0x2F8});
  table.count = 1;
  EXPECT_EQ(portsOf(runPortRanges(table)), withBoard({{0x3F8, 7}}));
}

TEST(PortAccess, IoplOnlyWhenAPortLiesAbove3FF) {
  EXPECT_FALSE(needsIoPrivilegeLevel(runPortRanges(listing({0x3F8, 0x2E8}))));
  EXPECT_FALSE(needsIoPrivilegeLevel(runPortRanges(listing({0x3F9}))));  // up to 0x3FF
  EXPECT_TRUE(needsIoPrivilegeLevel(runPortRanges(listing({0x3FA}))));   // 0x400 is base + 6
  EXPECT_TRUE(needsIoPrivilegeLevel(runPortRanges(listing({0xE000}))));  // a PCI card
  EXPECT_FALSE(needsIoPrivilegeLevel(boardPortRanges()));
}

TEST(PortAccess, EveryRefusalIsOneLineThatSaysWhatToDo) {
  for (AccessRefusal refusal : {AccessRefusal::NotRoot, AccessRefusal::MissingRawIo,
                                AccessRefusal::KernelLockdown, AccessRefusal::Unsupported}) {
    std::string message = refusalMessage(refusal);
    EXPECT_EQ(message.rfind("zeltra: ", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  }
  EXPECT_NE(std::string(refusalMessage(AccessRefusal::NotRoot)).find("root"), std::string::npos);
  EXPECT_NE(std::string(refusalMessage(AccessRefusal::KernelLockdown)).find("Secure Boot"),
            std::string::npos);
}

}  // namespace
}  // namespace zeltra::linux_host
