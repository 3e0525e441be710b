#include "code_page_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zeltra::test {

std::string convertText(const std::string& text, const char* from, const char* to) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  std::string input = text;
  std::string output(4 * text.size() + 4, '\0');
  char* in = input.data();
  size_t inLeft = input.size();
  char* out = output.data();
  size_t outLeft = output.size();
  size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
  int error = errno;
  iconv_close(converter);
  if (done == static_cast<size_t>(-1))
    throw std::runtime_error("iconv failed on '" + text + "': " + std::strerror(error));
  output.resize(output.size() - outLeft);
  return output;
}

std::string cp866Lines(const std::string& utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n')
      crlf += '\r';
    crlf += c;
  }
  return utf8ToCp866(crlf);
}

}  // namespace zeltra::test
