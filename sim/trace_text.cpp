#include "trace_text.h"

#include <cstdio>

namespace zeltra::sim {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

SignalRecorder::SignalId TextTrace::declare(const std::string& scope, const std::string& name,
                                            bool) {
  names_.push_back(scope + "." + name);
  return static_cast<SignalId>(names_.size() - 1);
}

void TextTrace::writeTime(Time at) {
  // Whole microseconds and three decimals, worked out in integers so the
  // text is the same on every machine.
  char text[32];
  int length = std::snprintf(text, sizeof text, "%12llu.%03llu us  ",
                             static_cast<unsigned long long>(at / kMicrosecond),
                             static_cast<unsigned long long>(at % kMicrosecond));
  out_.write(text, length);
}

void TextTrace::change(SignalId signal, Time at, bool level) {
  if (signal >= names_.size())
    return;
  writeTime(at);
  out_ << names_[signal] << (level ? " = 1\n" : " = 0\n");
}

void TextTrace::portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) {
  writeTime(at);
  char text[] = "in  0000 -> 00\n";
  if (isWrite) {
    text[0] = 'o';
    text[1] = 'u';
    text[2] = 't';
    text[9] = '<';
    text[10] = '-';
  }
  for (int digit = 0; digit < 4; ++digit)
    text[4 + digit] = kHexDigits[(port >> (12 - 4 * digit)) & 0xF];
  text[12] = kHexDigits[value >> 4];
  text[13] = kHexDigits[value & 0xF];
  out_.write(text, sizeof text - 1);
}

}  // namespace zeltra::sim
