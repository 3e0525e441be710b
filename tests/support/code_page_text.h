// Text in code page 866 for tests, converted by the C library's iconv: an
// independent converter to hold the report's own compile-time texts against.
#pragma once

#include <string>

namespace zeltra::test {

// Converts between two encodings iconv knows; throws std::runtime_error when
// the text cannot be converted.
std::string convertText(const std::string& text, const char* from, const char* to);

inline std::string utf8ToCp866(const std::string& utf8) {
  return convertText(utf8, "UTF-8", "CP866");
}
inline std::string cp866ToUtf8(const std::string& cp866) {
  return convertText(cp866, "CP866", "UTF-8");
}

// "a\nb\n" in UTF-8 as the report writes it: CP866 "a\r\nb\r\n".
std::string cp866Lines(const std::string& utf8);

}  // namespace zeltra::test
