// The bus's port map: claims reach the device with the full port address,
// later claims replace earlier ones, and unclaimed ports float.
#include <gtest/gtest.h>

#include <vector>

#include "sim/bus/bus.h"

namespace zeltra::sim {
namespace {

// Answers every read with the low byte of the port XOR its tag; notes writes.
class TaggedDevice : public Device {
 public:
  explicit TaggedDevice(uint8_t tag) : tag_(tag) {}
  uint8_t read(uint16_t port) override { return static_cast<uint8_t>(port ^ tag_); }
  void write(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }

  struct Write {
    uint16_t port;
    uint8_t value;
  };
  std::vector<Write> writes;

 private:
  uint8_t tag_;
};

TEST(Bus, ClaimsAcrossPagesReplaceAndUnmap) {
  Scheduler scheduler;
  Bus bus(scheduler, kMicrosecond, 0xEE);
  TaggedDevice a(0x40), b(0x80);
  bus.map(0x2FC, 0x303, &a);  // across a 256-port boundary
  bus.map(0x300, 0x300, &b);  // replaces one port of a's claim
  bus.unmap(0x303, 0x303);
  bus.unmap(0x8000, 0x80FF);  // nothing there: stays floating

  struct Case {
    uint16_t port;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x2FB, 0xEE}, {0x2FC, 0xBC}, {0x2FF, 0xBF},  {0x300, 0x80},  {0x301, 0x41},
      {0x302, 0x42}, {0x303, 0xEE}, {0x0000, 0xEE}, {0xFFFF, 0xEE}, {0x8000, 0xEE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bus.inByte(c.port), c.expected) << std::hex << c.port;

  bus.outByte(0x2FF, 1);
  bus.outByte(0x300, 2);
  bus.outByte(0x303, 3);  // unclaimed: lost
  ASSERT_EQ(a.writes.size(), 1u);
  EXPECT_EQ(a.writes[0].port, 0x2FF);
  ASSERT_EQ(b.writes.size(), 1u);
  EXPECT_EQ(b.writes[0].value, 2);

  // Every access, claimed or not, is one bus cycle.
  constexpr uint64_t kAccesses = sizeof cases / sizeof cases[0] + 3;
  EXPECT_EQ(bus.accesses(), kAccesses);
  EXPECT_EQ(scheduler.now(), kAccesses * kMicrosecond);
}

}  // namespace
}  // namespace zeltra::sim
