#include "sim/trace/svg_text.h"

#include <cmath>
#include <cstdio>

namespace zeltra::sim {

std::string xmlEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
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
        // XML 1.0 allows no control character but tab, LF and CR.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          escaped += '?';
        else
          escaped += c;
    }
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
