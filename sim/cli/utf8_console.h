// Standard output for today's terminals: the report's CP866 bytes are
// converted to UTF-8 on their way out. CR and LF pass through unchanged, so
// the lines still end in CR LF.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/platform.h"

namespace zeltra::sim::cli {

class Utf8Console final : public Console {
 public:
  // Opens the converter; null when the C library cannot convert CP866
  // (the reason is put in `error`).
  static std::unique_ptr<Utf8Console> open(Console& target, std::string& error);
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

  bool isCharacterDevice() override { return target_.isCharacterDevice(); }

  // Converts the bytes and writes them to the target; false when the target
  // refused or cut the write.
  bool write(const uint8_t* bytes, uint16_t length) override;

 private:
  Utf8Console(Console& target, iconv_t converter) : target_(target), converter_(converter) {}

  Console& target_;
  iconv_t converter_;
};

}  // namespace zeltra::sim::cli
