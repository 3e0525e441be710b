// Every byte the diagnostic wrote to the console, kept in a 64 KB segment of
// its own above the program: the viewer scrolls through it after the run and
// the report file is written from it.
#pragma once

#include <stdint.h>

#include "platform/bios/boot_layout.h"

namespace zeltra::bios {

inline constexpr uint16_t kLogCapacity = 0xFFF0;

class ReportLog {
 public:
  // Keeps one byte; past the capacity the byte is dropped.
  void append(uint8_t byte);

  // How many bytes are kept.
  uint16_t length() const { return length_; }

  // The byte at `offset`, which must be below length().
  uint8_t at(uint16_t offset) const;

  // Copies `count` bytes from `offset` on into our own segment.
  void copyOut(uint16_t offset, uint8_t* to, uint16_t count) const;

 private:
  uint16_t length_ = 0;
};

}  // namespace zeltra::bios
