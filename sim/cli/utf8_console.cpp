#include "sim/cli/utf8_console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zeltra::sim::cli {

namespace {

// A CP866 character becomes at most three UTF-8 bytes (box drawing, №).
constexpr size_t kMaxUtf8PerByte = 3;

}  // namespace

std::unique_ptr<Utf8Console> Utf8Console::open(Console& target, std::string& error) {
  iconv_t converter = iconv_open("UTF-8", "CP866");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    error = std::string("cannot convert CP866 to UTF-8 (iconv: ") + std::strerror(errno) +
            "); use --encoding cp866";
    return nullptr;
  }
  return std::unique_ptr<Utf8Console>(new Utf8Console(target, converter));
}

Utf8Console::~Utf8Console() {
  iconv_close(converter_);
}

bool Utf8Console::write(const uint8_t* bytes, uint16_t length) {
  std::vector<char> converted(size_t{length} * kMaxUtf8PerByte);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = length;
  char* out = converted.data();
  size_t outLeft = converted.size();
  // CP866 assigns every byte a character, so nothing is left unconverted;
  // should the library still refuse a byte, it is passed on as it stands.
  while (inLeft > 0) {
    if (iconv(converter_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
      break;
    if (errno == E2BIG || outLeft == 0)
      break;
    *out++ = *in++;
    --inLeft;
    --outLeft;
  }
  size_t total = converted.size() - outLeft;
  for (size_t done = 0; done < total;) {
    uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(total - done, UINT16_MAX));
    if (!target_.write(reinterpret_cast<const uint8_t*>(converted.data() + done), chunk)) {
      return false;
    }
    done += chunk;
  }
  return true;
}

}  // namespace zeltra::sim::cli
