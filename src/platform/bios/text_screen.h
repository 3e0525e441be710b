// The VGA colour text screen in mode 03h: 80 columns by 25 rows of
// character and attribute words at B800:0000, the character shapes from the
// font loaded into the character generator.
#pragma once

#include <stdint.h>

namespace zeltra::bios {

inline constexpr uint8_t kColumns = 80;
inline constexpr uint8_t kRows = 25;
inline constexpr uint8_t kNormal = 0x07;   // light grey on black
inline constexpr uint8_t kInverse = 0x70;  // black on light grey

// Writes one character with its attribute at row, column.
void putCell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute);

// Fills a whole row with blanks of the given attribute.
void clearRow(uint8_t row, uint8_t attribute);

// Moves rows 1 to last up by one and blanks row `last`.
void scrollUp(uint8_t last);

}  // namespace zeltra::bios
