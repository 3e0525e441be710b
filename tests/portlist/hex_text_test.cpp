#include "base/hex_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zeltra {
namespace {

uint16_t parse(const std::string& text) {
  return parseHex(reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint16_t>(text.size()));
}

TEST(HexText, FormattersWriteFixedWidthUpperCase) {
  EXPECT_STREQ(hexWord(0x03F8).chars, "03F8");
  EXPECT_STREQ(hexWord(0).chars, "0000");
  EXPECT_STREQ(hexWord(0xFFFF).chars, "FFFF");
  EXPECT_STREQ(hexWord(0xABCD).chars, "ABCD");
  EXPECT_STREQ(hexByte(10).chars, "0A");
  EXPECT_STREQ(hexByte(0xF0).chars, "F0");
  EXPECT_STREQ(hexDigit(0x3C).chars, "C");
  EXPECT_STREQ(hexDigit(0x05).chars, "5");
}

TEST(HexText, ParserAcceptsEveryTextByTheLenientRule) {
  struct Case {
    std::string text;
    uint16_t value;
  };
  const Case cases[] = {
      {"3F8", 0x03F8},
      {"3f8", 0x03F8},
      {"03F8", 0x03F8},
      {"", 0},
      {"0000", 0},
      {"10000", 0},
      {"12345", 0x2345},
      {"0x3F8", 0x13F8},
      {"0x03F8", 0x03F8},
      {" 3F8", 0x03F8},
      {"3F8 ", 0x3F70},
      {"2F8h", 0x2F91},
      {"G", 0x0010},
      {"-1", 0xFFD1},
      {"   ", 0xEEF0},
      {"x", 33},
      {"\xE0", 0x00A9},  // a byte above 127 is not folded: 224 - 55
      {"3F8\n2F8\n", 0x2F5A},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.text), c.value) << "text '" << c.text << "'";
  }
}

TEST(HexText, ParsingAWordsTextGivesTheWordBack) {
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    ASSERT_EQ(parse(hexWord(static_cast<uint16_t>(word)).chars), word);
  }
}

}  // namespace
}  // namespace zeltra
