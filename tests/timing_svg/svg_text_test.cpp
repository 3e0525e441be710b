// Text made safe for the timing diagram's XML: entities, the characters XML
// 1.0 leaves out, and bytes that are not UTF-8.
#include "sim/trace/svg_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "code_page_text.h"

namespace zeltra::sim {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct EscapeCase {
  const char* what;
  std::string text;
  std::string escaped;
};

TEST(XmlEscape, WritesEntitiesAndReplacesWhatXmlCannotHold) {
  const EscapeCase cases[] = {
      {"plain text", "COM1 DTR", "COM1 DTR"},
      {"the five entities", "a <b> & \"c\" 'd'", "a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;"},
      {"tab, LF and CR", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"other C0 controls",
       std::string("a\x01"
                   "b\x1F"
                   "c\0d",
                   7),
       "a?b?c?d"},
      {"DEL is allowed", "a\x7F", "a\x7F"},
      {"Cyrillic", "Порт исправен", "Порт исправен"},
      {"U+FFFD itself", kReplacement, kReplacement},
      {"U+FFFE", "a\xEF\xBF\xBE", "a?"},
      {"U+FFFF", "a\xEF\xBF\xBF", "a?"},
      {"beyond the BMP", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"byte FF in a file name", "pc\xFF.toml", "pc" + kReplacement + ".toml"},
      {"a lone continuation byte", "\x80", kReplacement},
      {"an encoded surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"an overlong slash", "\xC0\xAF", kReplacement + kReplacement},
      {"an overlong three-byte form", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
      {"above U+10FFFF", "\xF4\x90\x80\x80",
       kReplacement + kReplacement + kReplacement + kReplacement},
      {"cut short at the end", "a\xE2\x82", "a" + kReplacement + kReplacement},
      {"cut short before an ASCII byte", "\xE2\x82<", kReplacement + kReplacement + "&lt;"},
  };
  for (const EscapeCase& c : cases)
    EXPECT_EQ(xmlEscape(c.text), c.escaped) << c.what;
}

// XML 1.0's Char production, written out here from the standard.
bool isXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whatever the bytes, the result is UTF-8 that the C library's converter
// takes, holds only characters XML allows, and no markup but the entities.
TEST(XmlEscape, AnyBytesGiveWellFormedText) {
  std::mt19937 random(19);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) {
      // Mostly the bytes that start or continue UTF-8 sequences.
      const uint32_t pick = static_cast<uint32_t>(random());
      text += static_cast<char>(pick % 4 == 0 ? pick >> 8 : 0x80 + (pick >> 8) % 0x80);
    }
    const std::string escaped = xmlEscape(text);
    std::string utf32;
    ASSERT_NO_THROW(utf32 = test::convertText(escaped, "UTF-8", "UTF-32LE"))
        << testing::PrintToString(text);
    for (size_t at = 0; at + 4 <= utf32.size(); at += 4) {
      uint32_t c = 0;
      for (int k = 3; k >= 0; --k)
        c = c << 8 | static_cast<unsigned char>(utf32[at + static_cast<size_t>(k)]);
      EXPECT_TRUE(isXmlChar(c)) << std::hex << c << " from " << testing::PrintToString(text);
    }
    // Every & begins one of the five entities, and no < or > is left bare.
    std::string bare = escaped;
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
      for (size_t at; (at = bare.find(entity)) != std::string::npos;)
        bare.erase(at, std::string(entity).size());
    }
    EXPECT_EQ(bare.find_first_of("&<>"), std::string::npos) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace zeltra::sim
