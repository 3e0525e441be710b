// The ports a run is granted: the board's fixed ports and offsets 0 to 6 of
// every listed base, and iopl(3) only when one of them lies above 0x3FF.
#include "platform/linux/port_access.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace zeltra::linux_host {
namespace {

PortTable listing(std::initializer_list<uint16_t> bases) {
  PortTable table = {};
  for (uint16_t base : bases)
    table.ports[++table.count].base = base;
  return table;
}

// 8259A pair, timer channel 2 and control, 0x61, 0xEB, game port, LPT status.
const std::vector<PortRange> kBoard = {{0x20, 2},  {0x42, 2},  {0x61, 1},  {0xA0, 2}, {0xEB, 1},
                                       {0x201, 1}, {0x279, 1}, {0x379, 1}, {0x3BD, 1}};

std::vector<PortRange> withBoard(std::vector<PortRange> extra) {
  std::vector<PortRange> all = kBoard;
  all.insert(all.end(), extra.begin(), extra.end());
  std::sort(all.begin(), all.end(),
            [](const PortRange& a, const PortRange& b) { return a.first < b.first; });
  return all;
}

TEST(PortAccess, BoardPortsAreTheFixedOnesOnly) {
  EXPECT_EQ(boardPortRanges(), kBoard);
}

TEST(PortAccess, EachListedBaseGetsOffsetsZeroToSix) {
  struct Case {
    const char* what;
    PortTable table;
    std::vector<PortRange> expected;
  };
  const Case cases[] = {
      {"the four default ports", listing({0x3F8, 0x2F8, 0x3E8, 0x2E8}),
       withBoard({{0x2E8, 7}, {0x2F8, 7}, {0x3E8, 7}, {0x3F8, 7}})},
      {"neighbouring bases merge", listing({0x300, 0x307}), withBoard({{0x300, 14}})},
      {"overlapping bases merge", listing({0x300, 0x304}), withBoard({{0x300, 11}})},
      {"a base that takes in a board port",
       listing({0x275}),
       {{0x20, 2},
        {0x42, 2},
        {0x61, 1},
        {0xA0, 2},
        {0xEB, 1},
        {0x201, 1},
        {0x275, 7},
        {0x379, 1},
        {0x3BD, 1}}},
      {"the highest base whose registers fit", listing({0xFFF8}), withBoard({{0xFFF8, 7}})},
      {"a base whose registers would pass 0xFFFF is not granted", listing({0xFFF9, 0xFFFC}),
       kBoard},
  };
  for (const Case& c : cases)
    EXPECT_EQ(runPortRanges(c.table), c.expected) << c.what;
}

TEST(PortAccess, EntriesBeyondTheCountAreNotGranted) {
  PortTable table = listing({0x3F8, 0x2F8});
  table.count = 1;
  EXPECT_EQ(runPortRanges(table), withBoard({{0x3F8, 7}}));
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
