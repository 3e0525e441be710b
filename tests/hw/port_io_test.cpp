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

}  // namespace
}  // namespace zeltra
