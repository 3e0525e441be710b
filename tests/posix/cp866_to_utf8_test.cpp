// The built-in CP866 converter held against the C library's iconv, and the
// choice of encoding from the command line and the locale.
#include "platform/posix/cp866_to_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_text.h"
#include "platform/posix/report_encoding.h"
#include "platform/posix/utf8_console.h"

namespace zeltra::posix {
namespace {

std::string convert(const std::string& cp866) {
  std::vector<uint8_t> out(cp866.size() * kMaxUtf8BytesPerCp866Byte);
  size_t size =
      cp866ToUtf8(reinterpret_cast<const uint8_t*>(cp866.data()), cp866.size(), out.data());
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST(Cp866ToUtf8, EveryByteAsIconvConvertsIt) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(convert(one), test::cp866ToUtf8(one)) << "byte " << byte;
  }
}

TEST(Cp866ToUtf8, ATextConvertsByteAfterByte) {
  std::string all;
  for (int byte = 255; byte >= 0; --byte)
    all += static_cast<char>(byte);
  EXPECT_EQ(convert(all + all), test::cp866ToUtf8(all + all));
  EXPECT_EQ(convert(""), "");
}

// Collects what reaches it; refuses writes from the n-th on when told.
class CollectingConsole final : public Console {
 public:
  std::string output;
  int writes = 0;
  int failFromWrite = 0;

  bool isCharacterDevice() override { return true; }
  bool write(const uint8_t* bytes, uint16_t length) override {
    if (failFromWrite != 0 && ++writes >= failFromWrite)
      return false;
    output.append(reinterpret_cast<const char*>(bytes), length);
    return true;
  }
};

TEST(Utf8Console, ConvertsWritesOfAnyLengthAndPassesFailuresOn) {
  std::string report;
  for (int k = 0; k < 3000; ++k)
    report += static_cast<char>(0x80 + k % 0x80);
  report += "\r\n";
  CollectingConsole target;
  Utf8Console console(target);
  ASSERT_TRUE(console.write(reinterpret_cast<const uint8_t*>(report.data()),
                            static_cast<uint16_t>(report.size())));
  EXPECT_EQ(target.output, test::cp866ToUtf8(report));

  CollectingConsole failing;
  failing.failFromWrite = 2;
  Utf8Console cut(failing);
  EXPECT_FALSE(cut.write(reinterpret_cast<const uint8_t*>(report.data()),
                         static_cast<uint16_t>(report.size())));
}

TEST(ReportEncoding, NamesInAnyCase) {
  struct Case {
    const char* name;
    std::optional<ReportEncoding> encoding;
  };
  const Case cases[] = {
      {"cp866", ReportEncoding::Cp866}, {"CP866", ReportEncoding::Cp866},
      {"Cp866", ReportEncoding::Cp866}, {"utf8", ReportEncoding::Utf8},
      {"UTF8", ReportEncoding::Utf8},   {"utf-8", ReportEncoding::Utf8},
      {"UTF-8", ReportEncoding::Utf8},  {"", std::nullopt},
      {"latin1", std::nullopt},         {"866", std::nullopt},
      {"utf_8", std::nullopt},          {"cp866 ", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(encodingNamed(c.name), c.encoding) << "'" << c.name << "'";
}

TEST(ReportEncoding, TheLocalesCharacterSetDecides) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    ReportEncoding encoding;
  };
  constexpr ReportEncoding kUtf8 = ReportEncoding::Utf8;
  constexpr ReportEncoding kCp866 = ReportEncoding::Cp866;
  const Case cases[] = {
      {nullptr, nullptr, nullptr, kCp866},  // the C locale
      {nullptr, nullptr, "C.UTF-8", kUtf8},
      {nullptr, nullptr, "ru_RU.utf8", kUtf8},
      {nullptr, nullptr, "de_DE.UTF-8@euro", kUtf8},
      {nullptr, nullptr, "UTF-8", kUtf8},  // as some terminals send LC_CTYPE
      {nullptr, nullptr, "ru_RU.KOI8-R", kCp866},
      {nullptr, nullptr, "ru_RU.CP866", kCp866},
      {nullptr, nullptr, "POSIX", kCp866},
      {nullptr, nullptr, "en_US", kCp866},
      {nullptr, "C.UTF-8", "C", kUtf8},  // LC_CTYPE before LANG
      {nullptr, "C", "C.UTF-8", kCp866},
      {"C", "C.UTF-8", "C.UTF-8", kCp866},  // LC_ALL before both
      {"en_GB.UTF-8", "C", "C", kUtf8},
      {"", "", "C.UTF-8", kUtf8},  // set but empty counts as unset
      {"", "ru_RU.UTF-8", nullptr, kUtf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodingOfLocale(c.lcAll, c.lcCtype, c.lang), c.encoding)
        << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcCtype ? c.lcCtype : "-") << " / "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace zeltra::posix
