#include "base/decimal_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zeltra {
namespace {

TEST(DecimalText, WritesEveryValueWithNoLeadingZeros) {
  struct Case {
    uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {1200, "1200"},
      {65535, "65535"},
      {65536, "65536"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {4294967295u, "4294967295"},
  };
  for (const Case& c : cases) {
    const DecimalText text = decimalText(c.value);
    EXPECT_STREQ(text.chars, c.text) << c.value;
    EXPECT_EQ(text.length, std::strlen(c.text)) << c.value;
  }
}

}  // namespace
}  // namespace zeltra
