#include "sim/trace/trace_text.h"

namespace zeltra::sim {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// "%12llu.%03llu us  ": whole microseconds right-aligned in 12 columns.
constexpr size_t kTimeWidth = 12 + 4 + 4;

// Writes the time at the start of `text`, in integers so the text is the
// same on every machine; returns the characters written.
size_t formatTime(char* text, Time at) {
  uint64_t whole = at / kMicrosecond;
  uint64_t fraction = at % kMicrosecond;
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  size_t length = 0;
  for (size_t pad = count; pad < 12; ++pad)
    text[length++] = ' ';
  while (count != 0)
    text[length++] = digits[--count];
  text[length++] = '.';
  text[length++] = static_cast<char>('0' + fraction / 100);
  text[length++] = static_cast<char>('0' + fraction / 10 % 10);
  text[length++] = static_cast<char>('0' + fraction % 10);
  for (char c : {' ', 'u', 's', ' ', ' '})
    text[length++] = c;
  return length;
}

}  // namespace

SignalRecorder::SignalId TextTrace::declare(const std::string& scope, const std::string& name,
                                            bool) {
  names_.push_back(scope + "." + name);
  return static_cast<SignalId>(names_.size() - 1);
}

void TextTrace::change(SignalId signal, Time at, bool level) {
  if (signal >= names_.size())
    return;
  char text[kTimeWidth + 8];
  out_.write(text, static_cast<std::streamsize>(formatTime(text, at)));
  out_ << names_[signal] << (level ? " = 1\n" : " = 0\n");
}

void TextTrace::portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) {
  char text[kTimeWidth + 24];
  size_t length = formatTime(text, at);
  const char* access = isWrite ? "out " : "in  ";
  for (int i = 0; i < 4; ++i)
    text[length++] = access[i];
  for (int digit = 0; digit < 4; ++digit) {
    text[length++] = kHexDigits[(port >> (12 - 4 * digit)) & 0xF];
  }
  const char* arrow = isWrite ? " <- " : " -> ";
  for (int i = 0; i < 4; ++i)
    text[length++] = arrow[i];
  text[length++] = kHexDigits[value >> 4];
  text[length++] = kHexDigits[value & 0xF];
  text[length++] = '\n';
  out_.write(text, static_cast<std::streamsize>(length));
}

}  // namespace zeltra::sim
