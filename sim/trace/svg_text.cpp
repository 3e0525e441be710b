#include "sim/trace/svg_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zeltra::sim {

namespace {

// What stands in for a byte that is not part of well-formed UTF-8: U+FFFD.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), with its
// code point in `codePoint`; 0 when the bytes there are not one. Overlong
// forms, surrogates (U+D800 to U+DFFF) and anything above U+10FFFF are not.
size_t decodeUtf8(const std::string& text, size_t at, uint32_t& codePoint) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(1) < low || byte(1) > high)
    return 0;
  codePoint = lead & (0xFFu >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80)
      return 0;
    codePoint = codePoint << 6 | (byte(k) & 0x3Fu);
  }
  return length;
}

// XML 1.0's Char: tab, LF, CR, and U+0020 up, less the surrogates and the
// two non-characters U+FFFE and U+FFFF.
bool isXmlCharacter(uint32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::string xmlEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    uint32_t c = 0;
    const size_t length = decodeUtf8(text, at, c);
    if (length == 0) {
      escaped += kReplacementCharacter;
      ++at;
      continue;
    }
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // Not even a character reference may name what XML 1.0 leaves out.
        if (isXmlCharacter(c))
          escaped.append(text, at, length);
        else
          escaped += '?';
    }
    at += length;
  }
  return escaped;
}

std::string svgNumber(double value) {
  long tenths = std::lround(value * 10);
  if (tenths == 0)
    return "0";
  char text[32];
  long whole = std::labs(tenths) / 10;
  long fraction = std::labs(tenths) % 10;
  if (fraction == 0)
    std::snprintf(text, sizeof text, "%s%ld", tenths < 0 ? "-" : "", whole);
  else
    std::snprintf(text, sizeof text, "%s%ld.%ld", tenths < 0 ? "-" : "", whole, fraction);
  return text;
}

double textWidth(const std::string& text, double fontSize) {
  // Characters, not bytes: a UTF-8 continuation byte adds nothing.
  double characters = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      characters += 1;
  }
  return characters * fontSize * 0.62;
}

}  // namespace zeltra::sim
