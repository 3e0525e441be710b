#include "report/report_writer.h"

#include "base/ascii.h"
#include "base/decimal_text.h"

namespace zeltra {

namespace {

// Copies the digits into `field` from `length` on; returns the length after them.
uint16_t appendDigits(uint8_t* field, uint16_t length, const DecimalText& digits) {
  for (uint8_t k = 0; k < digits.length; ++k)
    field[length++] = static_cast<uint8_t>(digits.chars[k]);
  return length;
}

}  // namespace

ReportWriter::ReportWriter(Console& console, RunControl& control)
    : console_(console),
      control_(control),
      characterDevice_(console.isCharacterDevice()),
      failed_(false),
      buffered_(0),
      buffer_() {}

void ReportWriter::text(const char* bytes) {
  pollBreak();
  uint16_t length = 0;
  while (bytes[length] != 0)
    ++length;
  put(reinterpret_cast<const uint8_t*>(bytes), length);
}

void ReportWriter::number(uint32_t value, uint8_t width) {
  pollBreak();
  uint8_t field[255 + 10];
  const DecimalText digits = decimalText(value);
  uint16_t length = 0;
  for (uint8_t pad = digits.length; pad < width; ++pad)
    field[length++] = ' ';
  put(field, appendDigits(field, length, digits));
}

void ReportWriter::microseconds(HundredthsOfMicrosecond value) {
  pollBreak();
  uint8_t field[16];
  uint16_t length = appendDigits(field, 0, decimalText(value.count / 100));
  uint8_t fraction = static_cast<uint8_t>(value.count % 100);
  field[length++] = '.';
  field[length++] = static_cast<uint8_t>('0' + fraction / 10);
  field[length++] = static_cast<uint8_t>('0' + fraction % 10);
  put(field, length);
}

void ReportWriter::endLine() {
  pollBreak();
  const uint8_t lineEnd[2] = {kCarriageReturn, kLineFeed};
  put(lineEnd, 2);
}

void ReportWriter::beginPortList() {
  flush();
  failed_ = false;
}

void ReportWriter::pollBreak() {
  if (control_.breakPending()) {
    flush();
    control_.endRun(kBreakExitCode);
  }
}

void ReportWriter::flush() {
  if (buffered_ == 0)
    return;
  if (!failed_ && !console_.write(buffer_, buffered_))
    failed_ = true;
  buffered_ = 0;
}

void ReportWriter::put(const uint8_t* bytes, uint16_t length) {
  if (failed_)
    return;
  if (characterDevice_) {
    if (length != 0 && !console_.write(bytes, length))
      failed_ = true;
    return;
  }
  for (uint16_t k = 0; k < length; ++k) {
    if (buffered_ == kBufferSize) {
      flush();
      if (failed_)
        return;
    }
    buffer_[buffered_++] = bytes[k];
  }
}

}  // namespace zeltra
