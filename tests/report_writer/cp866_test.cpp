// Holds the compile-time CP866 texts and the code page's table against the C
// library's own CP866 table.
#include "report/cp866.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "code_page_text.h"

namespace zeltra {
namespace {

// Converts text between encodings with iconv; fails the test on any error.
std::string convert(const std::string& text, const char* from, const char* to) {
  try {
    return test::convertText(text, from, to);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

std::string utf8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

struct Text {
  const char* cp866;
  std::string utf8;
};

#define TEXT(literal)                 \
  Text {                              \
    CP866(literal), utf8(u8##literal) \
  }

// Every Russian text of the report, and the whole alphabet.
const Text kTexts[] = {
    TEXT("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
    TEXT("абвгдеёжзийклмнопрстуфхцчшщъыьэюя"),
    TEXT("№°"),
    TEXT("есть"),
    TEXT("нет"),
    TEXT("  есть  "),
    TEXT("  нет   "),
    TEXT(" есть  "),
    TEXT(" нет   "),
    TEXT(" есть"),
    TEXT(" нет "),
    TEXT(" использует только COM"),
    TEXT(" мкс"),
    TEXT(" на COM"),
    TEXT(" не дает работать IRQ"),
    TEXT(" не мешает работать IRQ"),
    TEXT(" не работает IRQ!"),
    TEXT("!блокирует IRQ на COM"),
    TEXT("активация OUT2 на COM"),
    TEXT("Game port обнаружен"),
    TEXT("Game port отсутствует"),
    TEXT("LPT1 обнаружен"),
    TEXT("LPT2 отсутствует"),
    TEXT("Заглушка отсутствует"),
    TEXT("Не все исправно. "),
    TEXT("Порт исправен. "),
    TEXT("ZELTRA the check."),
};

TEST(Cp866, TextsMatchTheCodePageTable) {
  for (const Text& text : kTexts) {
    EXPECT_EQ(std::string(text.cp866), convert(text.utf8, "UTF-8", "CP866")) << text.utf8;
    EXPECT_EQ(convert(text.cp866, "CP866", "UTF-8"), text.utf8);
  }
}

TEST(Cp866, AlphabetSitsWhereTheCodePagePutsIt) {
  const auto* upper = reinterpret_cast<const unsigned char*>(CP866("АЯ"));
  const auto* lower = reinterpret_cast<const unsigned char*>(CP866("апряЁё"));
  EXPECT_EQ(upper[0], 0x80);
  EXPECT_EQ(upper[1], 0x9F);
  EXPECT_EQ(lower[0], 0xA0);
  EXPECT_EQ(lower[1], 0xAF);
  EXPECT_EQ(lower[2], 0xE0);
  EXPECT_EQ(lower[3], 0xEF);
  EXPECT_EQ(lower[4], 0xF0);
  EXPECT_EQ(lower[5], 0xF1);
}

// The encoder searches the code page's table, so each byte's code point must
// lead back to that byte and to no other.
consteval bool everyByteEncodesBackToItself() {
  for (uint32_t byte = 0; byte <= 0xFF; ++byte) {
    if (cp866_detail::byteFor(cp866CodePoint(static_cast<uint8_t>(byte))) != byte)
      return false;
  }
  return true;
}
static_assert(everyByteEncodesBackToItself());

TEST(Cp866, TheCodePageTableIsIconvs) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string utf32 = convert(std::string(1, static_cast<char>(byte)), "CP866", "UTF-32LE");
    ASSERT_EQ(utf32.size(), 4u) << "byte " << byte;
    uint32_t expected = 0;
    for (int k = 3; k >= 0; --k)
      expected = expected << 8 | static_cast<uint8_t>(utf32[static_cast<size_t>(k)]);
    EXPECT_EQ(cp866CodePoint(static_cast<uint8_t>(byte)), expected) << "byte " << byte;
  }
}

}  // namespace
}  // namespace zeltra
