// The boot drive, sector by sector through int 13h: the drive number the
// BIOS passed at boot, never another. Sectors are numbered from 0 (LBA) and
// reached through the int 13h extensions where the BIOS has them, else by
// cylinder, head and sector in the geometry the BIOS reports for the drive.
#pragma once

#include <stdint.h>

namespace zeltra::bios {

inline constexpr uint16_t kSectorSize = 512;

class BiosDisk {
 public:
  explicit BiosDisk(uint8_t drive) : drive_(drive) {}

  // Reads one sector into `buffer` (512 bytes); false on a disk error.
  bool read(uint32_t sector, uint8_t* buffer);

  // Writes one sector from `buffer`; false on a disk error (a
  // write-protected medium among them).
  bool write(uint32_t sector, const uint8_t* buffer);

 private:
  bool transfer(bool toDisk, uint32_t sector, uint8_t* buffer);
  bool transferOnce(bool toDisk, uint32_t sector, uint8_t* buffer);
  void learnGeometry();

  uint8_t drive_;
  bool geometryKnown_ = false;
  bool extensions_ = false;
  uint16_t sectorsPerTrack_ = 0;
  uint16_t heads_ = 0;
};

}  // namespace zeltra::bios
