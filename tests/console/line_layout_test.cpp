// The line layout that a console and its viewer share, byte by byte.
#include "platform/console/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeltra {
namespace {

// Each byte's step, written short: "." for a byte not shown, else its
// column; "|" before it when it opens the next line, after it when it ends
// its line.
std::vector<std::string> steps(uint8_t columns, const std::string& text) {
  LineLayout layout(columns);
  std::vector<std::string> out;
  for (char byte : text) {
    switch (layout.step(static_cast<uint8_t>(byte))) {
      case LineStep::Hidden:
        out.push_back(".");
        break;
      case LineStep::EndsLine:
        out.push_back(".|");
        break;
      case LineStep::Shown:
        out.push_back(std::to_string(layout.column()));
        break;
      case LineStep::ShownOnNextLine:
        out.push_back("|" + std::to_string(layout.column()));
        break;
    }
  }
  return out;
}

TEST(LineLayout, StepsThroughEveryKindOfByte) {
  struct Case {
    const char* what;
    uint8_t columns;
    std::string text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"characters take the next columns", 80, "ab", {"0", "1"}},
      {"CR LF ends the line", 80, "a\r\nb", {"0", ".", ".|", "0"}},
      {"a lone LF starts the next line at column 0", 80, "ab\nc", {"0", "1", ".|", "0"}},
      {"a lone CR returns to column 0 on the same line", 80, "ab\rc", {"0", "1", ".", "0"}},
      {"a full line breaks before the next character", 3, "abcd", {"0", "1", "2", "|0"}},
      {"a line exactly full breaks once, at its CR LF",
       3,
       "abc\r\nd",
       {"0", "1", "2", ".", ".|", "0"}},
      {"a CR on a full line keeps it from breaking", 3, "abc\rd", {"0", "1", "2", ".", "0"}},
      {"bytes above 127 and controls other than CR and LF are characters",
       80,
       "\xE0\t\x1A",
       {"0", "1", "2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(steps(c.columns, c.text), c.expected) << c.what;
}

}  // namespace
}  // namespace zeltra
