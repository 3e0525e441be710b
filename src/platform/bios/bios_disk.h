// The boot drive, sector by sector through int 13h: the drive number the
// BIOS passed at boot, never another. Sectors are numbered from 0 (LBA) and
// reached through the int 13h extensions where the BIOS has them, else by
// cylinder, head and sector in the geometry the BIOS reports for the drive.
#pragma once

#include <stdint.h>

#include "platform/bios/sector_device.h"

namespace zeltra::bios {

class BiosDisk final : public SectorDevice {
 public:
  explicit BiosDisk(uint8_t drive) : drive_(drive) {}

  // Reads one sector, tried three times with a drive reset in between.
  bool read(uint32_t sector, uint8_t* buffer) override;

  // Writes one sector, tried the same way.
  bool write(uint32_t sector, const uint8_t* buffer) override;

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
