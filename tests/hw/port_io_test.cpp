#include "hw/port_io.h"

#include <gtest/gtest.h>

#include <vector>

#include "hw/board_ports.h"
#include "scripted_port_io.h"

namespace zeltra {
namespace {

using test::Access;
using test::ScriptedPortIo;

std::vector<Access> delayWrites(uint16_t count) {
  std::vector<Access> writes;
  for (uint16_t k = 0; k < count; ++k)
    writes.push_back(test::out(kIoDelayPort, static_cast<uint8_t>(k)));
  return writes;
}

TEST(IoDelay, WritesCountingBytesToTheDelayPortOnly) {
  const uint16_t counts[] = {0, 1, 256, 301};
  for (uint16_t count : counts) {
    ScriptedPortIo io;
    ioDelay(io, count);
    EXPECT_EQ(io.accesses(), delayWrites(count)) << count << " writes";
  }
}

TEST(IoDelay, TheIrqSettleDelayEndsWith44) {
  ScriptedPortIo io;
  ioDelay(io, 301);
  ASSERT_EQ(io.accesses().size(), 301u);
  EXPECT_EQ(io.accesses().back(), test::out(kIoDelayPort, 44));
  EXPECT_EQ(io.accesses()[256], test::out(kIoDelayPort, 0));
}

// Writes `first`, then returns early or writes `second`, all in one section.
void writeInASection(PortIo& io, bool returnEarly) {
  const UninterruptedSection section(io);
  io.outByte(kIoDelayPort, 1);
  if (returnEarly)
    return;
  io.outByte(kIoDelayPort, 2);
}

TEST(UninterruptedSection, EveryWayOutOfTheScopeEndsIt) {
  for (bool returnEarly : {true, false}) {
    ScriptedPortIo io;
    writeInASection(io, returnEarly);
    std::vector<Access> expected = {test::cli(), test::out(kIoDelayPort, 1)};
    if (!returnEarly)
      expected.push_back(test::out(kIoDelayPort, 2));
    expected.push_back(test::sti());
    EXPECT_EQ(io.accesses(), expected) << (returnEarly ? "early return" : "end of scope");
    EXPECT_TRUE(io.interruptsEnabled());
  }
}

TEST(UninterruptedSection, ANestedSectionLeavesTheStretchToTheOutermost) {
  ScriptedPortIo io;
  {
    const UninterruptedSection outer(io);
    writeInASection(io, false);
    EXPECT_FALSE(io.interruptsEnabled()) << "the inner section's end ended the stretch";
    io.outByte(kIoDelayPort, 3);
  }
  writeInASection(io, true);
  const std::vector<Access> expected = {
      test::cli(),
      test::out(kIoDelayPort, 1),
      test::out(kIoDelayPort, 2),
      test::out(kIoDelayPort, 3),
      test::sti(),
      test::cli(),
      test::out(kIoDelayPort, 1),
      test::sti(),
  };
  EXPECT_EQ(io.accesses(), expected);
}

}  // namespace
}  // namespace zeltra
