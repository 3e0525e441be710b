#include "hw/reserved_ports.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zeltra {
namespace {

// The test is usable where a constant is needed, as the 16-bit builds need.
static_assert(uartBaseIsReserved(0x20));
static_assert(!uartBaseIsReserved(0x3F8));

struct BaseCase {
  uint16_t base;
  bool reserved;
  const char* why;
};

// Each edge of each range, from both sides: a base is reserved as soon as one
// of its eight ports reaches a range.
constexpr BaseCase kBases[] = {
    {0x000, true, "DMA controller 1"},
    {0x020, true, "master 8259A"},
    {0x040, true, "8254 timer"},
    {0x060, true, "keyboard controller and port 0x61"},
    {0x070, true, "RTC index"},
    {0x091, true, "its MCR offset is port 0x92, the A20 gate"},
    {0x0A0, true, "slave 8259A"},
    {0x0F8, true, "the last base inside the board's ports"},
    {0x0FF, true, "the board's last port"},
    {0x100, false, "first base above the board's ports"},
    {0x2F8, false, "COM2"},
    {0x3F8, false, "COM1"},
    {0xCF0, false, "ends at 0xCF7, just below the PCI ports"},
    {0xCF1, true, "its scratch offset is 0xCF8"},
    {0xCF8, true, "PCI configuration address"},
    {0xCFC, true, "PCI configuration data"},
    {0xCFF, true, "the last PCI configuration port"},
    {0xD00, false, "first base above the PCI ports"},
    {0xFFF8, false, "the highest base whose ports fit below 0x10000"},
    {0xFFF9, true, "its registers would wrap round to port 0"},
    {0xFFFF, true, "the top of the port space"},
};

TEST(UartBaseIsReserved, EdgesOfEachRange) {
  for (const BaseCase& c : kBases)
    EXPECT_EQ(uartBaseIsReserved(c.base), c.reserved) << std::hex << c.base << ": " << c.why;
}

// Held against a plain reading of the rule: every base of the port space is
// reserved exactly when one of its ports lies in a range or past 0xFFFF.
TEST(UartBaseIsReserved, AgreesWithEveryPortOfEveryBase) {
  for (uint32_t base = 0; base <= 0xFFFF; ++base) {
    bool touchesRange = false;
    for (uint32_t port = base; port < base + kUartRegisterCount; ++port) {
      for (const ReservedPortRange& range : kReservedPortRanges)
        touchesRange = touchesRange || (port >= range.first && port <= range.last);
      touchesRange = touchesRange || port > 0xFFFF;
    }
    ASSERT_EQ(uartBaseIsReserved(static_cast<uint16_t>(base)), touchesRange) << std::hex << base;
  }
}

}  // namespace
}  // namespace zeltra
