// How the report's bytes lay out on a text screen, for a platform that
// draws the screen itself: the same while the report is written and when it
// is scrolled through afterwards. CR returns to column 0, LF starts a new
// line, and a character that finds its line full starts a new line first.
#pragma once

#include <stdint.h>

namespace zeltra {

// What one byte does on the screen.
enum class LineStep : uint8_t {
  Hidden,           // CR: back to column 0 of the same line, nothing shown
  EndsLine,         // LF: the next byte opens the next line, at column 0
  Shown,            // any other byte: a character at column()
  ShownOnNextLine,  // a character that found its line full: it opens the next line
};

// Follows the column through a text on a screen `columns` wide.
class LineLayout {
 public:
  explicit constexpr LineLayout(uint8_t columns) : columns_(columns) {}

  // Takes the next byte and says what it does.
  LineStep step(uint8_t byte);

  // The column of the character the last step showed, from 0.
  uint8_t column() const { return static_cast<uint8_t>(next_ - 1); }

 private:
  uint8_t columns_;
  uint8_t next_ = 0;  // the column the next character takes
};

}  // namespace zeltra
