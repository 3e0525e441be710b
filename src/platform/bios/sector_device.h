// A disk as the file system sees it: 512-byte sectors numbered from 0. The
// boot image's is the boot drive through int 13h (BiosDisk).
#pragma once

#include <stdint.h>

#include "platform/bios/boot_layout.h"

namespace zeltra::bios {

class SectorDevice {
 public:
  // Reads one sector into `buffer` (512 bytes); false on a disk error.
  virtual bool read(uint32_t sector, uint8_t* buffer) = 0;

  // Writes one sector from `buffer`; false on a disk error (a
  // write-protected medium among them).
  virtual bool write(uint32_t sector, const uint8_t* buffer) = 0;

 protected:
  ~SectorDevice() = default;
};

}  // namespace zeltra::bios
