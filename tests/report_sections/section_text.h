// Report text for tests: UTF-8 expectations turned into the CP866 bytes and
// CR LF line ends the report writes, with iconv as an independent converter.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace zeltra::test {

// "a\nb\n" in UTF-8 as CP866 "a\r\nb\r\n".
inline std::string cp866Lines(const std::string& utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n')
      crlf += '\r';
    crlf += c;
  }
  iconv_t converter = iconv_open("CP866", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("no CP866 in iconv");
  std::string result(crlf.size(), '\0');
  char* in = crlf.data();
  size_t inLeft = crlf.size();
  char* out = result.data();
  size_t outLeft = result.size();
  size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1))
    throw std::runtime_error("not convertible: " + utf8);
  result.resize(result.size() - outLeft);
  return result;
}

}  // namespace zeltra::test
