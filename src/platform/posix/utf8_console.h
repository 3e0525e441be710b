// Standard output for a UTF-8 terminal or file: the report's CP866 bytes are
// converted on their way out. CR and LF pass through unchanged, so the lines
// still end in CR LF.
#pragma once

#include "base/platform.h"

namespace zeltra::posix {

class Utf8Console final : public Console {
 public:
  // Writes the converted bytes to `target`, which stays the caller's.
  explicit Utf8Console(Console& target) : target_(target) {}

  bool isCharacterDevice() override { return target_.isCharacterDevice(); }

  // Converts the bytes and writes them to the target; false when the target
  // refused or cut a write.
  bool write(const uint8_t* bytes, uint16_t length) override;

 private:
  Console& target_;
};

}  // namespace zeltra::posix
