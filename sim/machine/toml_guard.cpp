#include "sim/machine/toml_guard.h"

#include <vector>

namespace zeltra::sim {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string hexByte(char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  unsigned char b = static_cast<unsigned char>(c);
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0x0F];
}

// One open table or array: the top level (the table the last header named),
// an inline table or an array.
struct Level {
  bool array = false;
  uint32_t depth = 0;     // the table's or array's own depth in the tree
  bool inValue = false;   // table: past the '=' of the current entry
  uint32_t keyDepth = 0;  // table: the depth the current key has reached
};

// Walks the text as the TOML reader will, far enough to know what is key,
// value, string and comment; it stops at the first fault.
class Screen {
 public:
  explicit Screen(std::string_view text) : text_(text) {}

  std::optional<TomlScreenFault> run() {
    if (text_.size() > kMaxDescriptionBytes) {
      return TomlScreenFault{0, "larger than 1 MiB: a machine description is a few kilobytes"};
    }
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
      pos_ = kByteOrderMark.size();
    levels_.push_back(Level{false, 0, false, 1});
    while (!fault_ && pos_ < text_.size())
      step();
    return fault_;
  }

 private:
  void fail(std::string message) {
    if (!fault_)
      fault_ = TomlScreenFault{line_, std::move(message)};
  }

  // Depth `depth` is about to exist in the tree.
  bool deepen(uint32_t depth) {
    if (depth <= kMaxTomlNesting)
      return true;
    fail("nested more than " + std::to_string(kMaxTomlNesting) +
         " levels deep (header and key segments, arrays and inline tables together)");
    return false;
  }

  void failOutsideString(char c) {
    fail("TOML syntax error: byte " + hexByte(c) +
         " outside a string or comment (TOML allows only ASCII there)");
  }

  bool topLevel() const { return levels_.size() == 1; }

  void step() {
    char c = text_[pos_];
    if (c == '#') {
      skipComment();
      return;
    }
    if ((c == '"' || c == '\'') && tokenStart_) {
      statementStart_ = tokenStart_ = false;
      skipString(c);
      return;
    }
    if (!isAscii(c)) {
      failOutsideString(c);
      return;
    }
    ++pos_;
    Level& level = levels_.back();
    if (c == '\n') {
      ++line_;
      if (topLevel()) {
        level.inValue = false;
        level.keyDepth = level.depth + 1;
        statementStart_ = tokenStart_ = true;
      }
      return;
    }
    if (c == ' ' || c == '\t' || c == '\r')
      return;
    bool wasStatementStart = statementStart_;
    bool wasTokenStart = tokenStart_;
    statementStart_ = tokenStart_ = false;
    bool inKey = !level.array && !level.inValue;
    uint32_t valueDepth = level.array ? level.depth + 1 : level.keyDepth;
    // The reader opens a string, an array or an inline table only where a key
    // or a value begins; elsewhere a quote or bracket is part of a bare word,
    // which runs on to whitespace, ',', ']', '}' or '#'.
    switch (c) {
      case '[':
        if (topLevel() && inKey && wasStatementStart) {
          header();
        } else if (!inKey && wasTokenStart && deepen(valueDepth)) {
          levels_.push_back(Level{true, valueDepth, false, 0});
          tokenStart_ = true;
        }
        break;
      case '{':
        if (!inKey && wasTokenStart && deepen(valueDepth) && deepen(valueDepth + 1)) {
          levels_.push_back(Level{false, valueDepth, false, valueDepth + 1});
          tokenStart_ = true;
        }
        break;
      case ']':
        if (!topLevel() && level.array)
          levels_.pop_back();
        break;
      case '}':
        if (!topLevel() && !level.array)
          levels_.pop_back();
        break;
      case '=':
        if (inKey) {
          level.inValue = true;
          tokenStart_ = true;
        }
        break;
      case ',':
        if (!topLevel()) {
          level.inValue = false;
          level.keyDepth = level.depth + 1;
          tokenStart_ = true;
        }
        break;
      case '.':
        if (inKey && deepen(level.keyDepth + 1)) {
          ++level.keyDepth;
          tokenStart_ = true;
        }
        break;
      default:
        break;
    }
  }

  // A [table] or [[array.of.tables]] header, its '[' just read. Each
  // segment counts two levels: it may name an array of tables, whose last
  // table is one level further in.
  void header() {
    uint32_t depth = 2;
    if (pos_ < text_.size() && text_[pos_] == '[')
      ++pos_;
    bool segmentStart = true;
    while (!fault_ && pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ']' || c == '\n')
        break;
      if ((c == '"' || c == '\'') && segmentStart) {
        skipString(c);
        segmentStart = false;
        continue;
      }
      if (!isAscii(c)) {
        failOutsideString(c);
        return;
      }
      if (c == '.' && !deepen(depth += 2))
        return;
      if (c != ' ' && c != '\t')
        segmentStart = c == '.';
      ++pos_;
    }
    levels_.front().depth = depth;
    levels_.front().keyDepth = depth + 1;
  }

  void skipComment() {
    while (pos_ < text_.size() && text_[pos_] != '\n')
      ++pos_;
  }

  bool startsWith(std::string_view s) const { return text_.compare(pos_, s.size(), s) == 0; }

  void skipString(char quote) {
    const char triple[] = {quote, quote, quote, '\0'};
    if (startsWith(triple)) {
      pos_ += 3;
      skipMultiLineString(quote);
      return;
    }
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n')
        return;  // an unclosed string: the reader stops here with an error
      ++pos_;
      if (c == quote)
        return;
      if (c == '\\' && quote == '"' && pos_ < text_.size() && text_[pos_] != '\n')
        ++pos_;
    }
  }

  void skipMultiLineString(char quote) {
    while (!fault_ && pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == quote) {
        size_t run = 0;
        while (pos_ + run < text_.size() && text_[pos_ + run] == quote)
          ++run;
        if (run >= 3) {
          pos_ += run < 5 ? run : 5;  // up to two quotes may end the text
          return;
        }
        pos_ += run;
        continue;
      }
      ++pos_;
      if (c == '\n') {
        ++line_;
      } else if (c == '\\' && quote == '"') {
        backslashInMultiLineString();
      }
    }
  }

  // The reader tests whatever follows a backslash in a multi-line basic
  // string, and the first character after a line-ending backslash, against
  // its whitespace table; a non-ASCII character there must not reach it.
  void backslashInMultiLineString() {
    if (pos_ >= text_.size())
      return;
    char next = text_[pos_];
    if (!isAscii(next)) {
      fail("TOML syntax error: a backslash followed by a non-ASCII character is not an escape");
      return;
    }
    if (!isBlank(next)) {
      ++pos_;  // the escaped character, which may be a quote
      return;
    }
    while (pos_ < text_.size() && isBlank(text_[pos_])) {
      if (text_[pos_] == '\n')
        ++line_;
      ++pos_;
    }
    if (pos_ < text_.size() && !isAscii(text_[pos_])) {
      fail(
          "a line-ending backslash must be followed by an ASCII character (write a non-ASCII one "
          "as \\uXXXX)");
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  bool statementStart_ = true;  // at the top level, at the start of a line
  bool tokenStart_ = true;      // where a key or a value may begin
  std::vector<Level> levels_;
  std::optional<TomlScreenFault> fault_;
};

}  // namespace

std::optional<TomlScreenFault> screenToml(std::string_view text) {
  return Screen(text).run();
}

}  // namespace zeltra::sim
