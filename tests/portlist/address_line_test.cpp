#include "portlist/address_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zeltra {
namespace {

struct LineCase {
  std::string text;
  LineKind kind;
  uint16_t value;
};

TEST(AddressLine, JudgesALineByItsBytes) {
  const LineCase cases[] = {
      {"", LineKind::Blank, 0},
      {" ", LineKind::Blank, 0},
      {" \t \t", LineKind::Blank, 0},
      {"3F8", LineKind::Address, 0x3F8},
      {"3f8", LineKind::Address, 0x3F8},
      {"03F8", LineKind::Address, 0x3F8},
      {"0", LineKind::Address, 0},
      {"0000", LineKind::Address, 0},
      {"FFFF", LineKind::Address, 0xFFFF},
      {"aBcD", LineKind::Address, 0xABCD},
      {"  3F8", LineKind::Address, 0x3F8},
      {"3F8  ", LineKind::Address, 0x3F8},
      {"\t2F8\t ", LineKind::Address, 0x2F8},
      {"3 F8", LineKind::NotAnAddress, 0},
      {"12345", LineKind::NotAnAddress, 0},
      {"0x3F8", LineKind::NotAnAddress, 0},
      {"$3F8", LineKind::NotAnAddress, 0},
      {"2F8h", LineKind::NotAnAddress, 0},
      {"COM1", LineKind::NotAnAddress, 0},
      {"G", LineKind::NotAnAddress, 0},
      {"-1", LineKind::NotAnAddress, 0},
      {"3F8\r", LineKind::NotAnAddress, 0},
      {"\v3F8", LineKind::NotAnAddress, 0},
      {"3F8\xA0", LineKind::NotAnAddress, 0},
      {std::string("3F8\0", 4), LineKind::NotAnAddress, 0},
  };
  for (const LineCase& c : cases) {
    AddressLine line;
    for (char byte : c.text)
      line.take(static_cast<uint8_t>(byte));
    EXPECT_EQ(line.kind(), c.kind) << testing::PrintToString(c.text);
    EXPECT_EQ(line.value(), c.value) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace zeltra
