#include "platform/bios/report_viewer.h"

#include "base/decimal_text.h"
#include "platform/bios/bios_services.h"
#include "platform/bios/text_screen.h"
#include "platform/console/line_layout.h"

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
  LineLayout layout(kColumns);
  const uint16_t length = log.length();
  for (uint16_t at = 0; at < length && index.count < kMaxLines; ++at) {
    const LineStep step = layout.step(log.at(at));
    if (step == LineStep::ShownOnNextLine)
      index.start[index.count++] = at;
    else if (step == LineStep::EndsLine)
      index.start[index.count++] = static_cast<uint16_t>(at + 1);
  }
  // The text ends with a line end: no empty line after it.
  if (index.count > 1 && index.start[index.count - 1] == length)
    --index.count;
  index.start[index.count] = length;
}

// Draws one line as the console did. Only the last line may run on past a
// line break, when the log has more lines than the index holds: it stops there.
void drawLine(const ReportLog& log, const LineIndex& index, uint8_t row, uint16_t line) {
  clearRow(row, kNormal);
  if (line >= index.count)
    return;
  LineLayout layout(kColumns);
  for (uint16_t at = index.start[line]; at < index.start[line + 1]; ++at) {
    const uint8_t byte = log.at(at);
    const LineStep step = layout.step(byte);
    if (step == LineStep::ShownOnNextLine || step == LineStep::EndsLine)
      return;
    if (step == LineStep::Shown)
      putCell(row, layout.column(), byte, kNormal);
  }
}

// Writes `text` from `column` on and returns the column after it.
uint8_t statusText(uint8_t column, const char* text) {
  for (; *text != 0 && column < kColumns; ++text)
    putCell(kStatusRow, column++, static_cast<uint8_t>(*text), kInverse);
  return column;
}

void drawStatus(uint16_t top, uint16_t count) {
  clearRow(kStatusRow, kInverse);
  uint16_t last = top + kPageRows < count ? static_cast<uint16_t>(top + kPageRows) : count;
  uint8_t column = statusText(1, "Lines ");
  column = statusText(column, decimalText(top + 1u).chars);
  column = statusText(column, "-");
  column = statusText(column, decimalText(last).chars);
  column = statusText(column, " of ");
  column = statusText(column, decimalText(count).chars);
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
