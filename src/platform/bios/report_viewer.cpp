#include "platform/bios/report_viewer.h"

#include "platform/bios/bios_services.h"
#include "platform/bios/text_screen.h"

extern "C" __attribute__((noinline)) uint16_t zeltraWaitForKey() {
  return zeltra::bios::takeKey();
}

namespace zeltra::bios {

namespace {

// More than the longest report (16 ports: about 290 lines) with its notes.
constexpr uint16_t kMaxLines = 1200;
constexpr uint8_t kPageRows = kRows - 1;
constexpr uint8_t kStatusRow = kRows - 1;

// Scan codes in the high byte of a key, the same for the grey keys and
// those of the numeric keypad.
constexpr uint8_t kKeyHome = 0x47;
constexpr uint8_t kKeyUp = 0x48;
constexpr uint8_t kKeyPageUp = 0x49;
constexpr uint8_t kKeyEnd = 0x4F;
constexpr uint8_t kKeyDown = 0x50;
constexpr uint8_t kKeyPageDown = 0x51;

// Where each screen line starts in the log, laid out as the console did.
struct LineIndex {
  uint16_t start[kMaxLines + 1];
  uint16_t count;
};

void indexLines(const ReportLog& log, LineIndex& index) {
  index.count = 0;
  index.start[index.count++] = 0;
  uint8_t column = 0;
  const uint16_t length = log.length();
  for (uint16_t at = 0; at < length && index.count < kMaxLines; ++at) {
    uint8_t byte = log.at(at);
    if (byte == kCarriageReturn) {
      column = 0;
    } else if (byte == kLineFeed) {
      index.start[index.count++] = static_cast<uint16_t>(at + 1);
      column = 0;
    } else {
      if (column == kColumns) {
        index.start[index.count++] = at;
        column = 0;
      }
      ++column;
    }
  }
  // The text ends with a line end: no empty line after it.
  if (index.count > 1 && index.start[index.count - 1] == length)
    --index.count;
  index.start[index.count] = length;
}

void drawLine(const ReportLog& log, const LineIndex& index, uint8_t row, uint16_t line) {
  clearRow(row, kNormal);
  if (line >= index.count)
    return;
  uint8_t column = 0;
  for (uint16_t at = index.start[line]; at < index.start[line + 1] && column < kColumns; ++at) {
    uint8_t byte = log.at(at);
    if (byte == kCarriageReturn || byte == kLineFeed)
      continue;
    putCell(row, column++, byte, kNormal);
  }
}

// Writes `text` from `column` on and returns the column after it.
uint8_t statusText(uint8_t column, const char* text) {
  for (; *text != 0 && column < kColumns; ++text)
    putCell(kStatusRow, column++, static_cast<uint8_t>(*text), kInverse);
  return column;
}

uint8_t statusNumber(uint8_t column, uint16_t value) {
  char digits[6];
  uint8_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  while (count > 0 && column < kColumns)
    putCell(kStatusRow, column++, static_cast<uint8_t>(digits[--count]), kInverse);
  return column;
}

void drawStatus(uint16_t top, uint16_t count) {
  clearRow(kStatusRow, kInverse);
  uint16_t last = top + kPageRows < count ? static_cast<uint16_t>(top + kPageRows) : count;
  uint8_t column = statusText(1, "Lines ");
  column = statusNumber(column, static_cast<uint16_t>(top + 1));
  column = statusText(column, "-");
  column = statusNumber(column, last);
  column = statusText(column, " of ");
  column = statusNumber(column, count);
  statusText(column, " | PgUp PgDn Up Down Home End | Ctrl-Alt-Del restarts");
}

}  // namespace

void viewReport(const ReportLog& log) {
  // Kept off the stack's deep end: the index is the largest object here.
  static LineIndex index;
  indexLines(log, index);
  const uint16_t lastTop =
      index.count > kPageRows ? static_cast<uint16_t>(index.count - kPageRows) : 0;
  uint16_t top = lastTop;
  for (;;) {
    for (uint8_t row = 0; row < kPageRows; ++row)
      drawLine(log, index, row, static_cast<uint16_t>(top + row));
    drawStatus(top, index.count);
    switch (static_cast<uint8_t>(zeltraWaitForKey() >> 8)) {
      case kKeyUp:
        if (top > 0)
          --top;
        break;
      case kKeyDown:
        if (top < lastTop)
          ++top;
        break;
      case kKeyPageUp:
        top = top > kPageRows ? static_cast<uint16_t>(top - kPageRows) : 0;
        break;
      case kKeyPageDown:
        top = top + kPageRows < lastTop ? static_cast<uint16_t>(top + kPageRows) : lastTop;
        break;
      case kKeyHome:
        top = 0;
        break;
      case kKeyEnd:
        top = lastTop;
        break;
      default:
        break;
    }
  }
}

}  // namespace zeltra::bios
