// Holds the compile-time CP866 texts against the C library's own CP866 table.
#include "report/cp866.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zeltra
