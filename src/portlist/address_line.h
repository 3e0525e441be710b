// One line of the port list, judged byte by byte as it is read: an address
// is 1 to 4 hexadecimal digits (either case), with blanks (space, tab)
// around them allowed. Everything else is not an address.
#pragma once

#include <stdint.h>

namespace zeltra {

enum class LineKind : uint8_t {
  Blank,         // no digits: an empty line, or blanks only
  Address,       // 1 to 4 hex digits, blanks around them allowed
  NotAnAddress,  // anything else: other characters, 5 digits or more, blanks between digits
};

class AddressLine {
 public:
  // Takes the next byte of the line; the line end is not part of it.
  void take(uint8_t byte);

  // What the bytes taken so far make.
  LineKind kind() const;

  // The address the digits give; 0 unless kind() is Address.
  uint16_t value() const;

 private:
  enum class Stage : uint8_t { Leading, Digits, Trailing, Junk };

  static constexpr uint8_t kMaxDigits = 4;

  Stage stage_ = Stage::Leading;
  uint8_t digitCount_ = 0;
  uint8_t digits_[kMaxDigits] = {};
};

}  // namespace zeltra
