// The FAT12 file system of the boot medium, as far as the boot image needs
// it: find a file in the root directory, read it along its cluster chain,
// and rewrite its data and its size in place. Nothing here allocates or
// frees a cluster: the FATs are read, never written.
#pragma once

#include <stdint.h>

#include "platform/bios/sector_device.h"

namespace zeltra::bios {

// Directory entry attribute bits.
inline constexpr uint8_t kAttributeReadOnly = 0x01;
inline constexpr uint8_t kAttributeVolumeLabel = 0x08;
inline constexpr uint8_t kAttributeDirectory = 0x10;

// A file found in the root directory: where its entry lies and what it says.
struct DirectoryEntry {
  uint32_t sector;  // the root directory sector holding the entry
  uint16_t offset;  // the entry's byte offset in that sector
  uint8_t attributes;
  uint16_t firstCluster;  // 0 for an empty file
  uint32_t size;
};

// What a search of the root directory came to.
enum class FileSearch : uint8_t {
  Found,
  Missing,    // the directory was read whole and holds no such file
  DiskError,  // the medium, its file system or the directory could not be read
};

// Gives the bytes of a file being rewritten, a piece at a time.
class ByteSource {
 public:
  // Fills `to` with `count` bytes of the file from `offset` on.
  virtual void fill(uint32_t offset, uint8_t* to, uint16_t count) = 0;

 protected:
  ~ByteSource() = default;
};

class Fat12Volume {
 public:
  explicit Fat12Volume(SectorDevice& disk) : disk_(disk) {}

  // Reads the boot sector and the first FAT, once; false when the medium
  // cannot be read or holds no FAT12 file system with 512-byte sectors.
  bool mount();

  // Searches the root directory for a file (not a directory or label) by
  // its 11-character directory name, blank-padded and upper case
  // ("TALVIRENCFG").
  FileSearch searchFile(const char* name, DirectoryEntry& entry);

  // True when searchFile() finds the file.
  bool findFile(const char* name, DirectoryEntry& entry) {
    return searchFile(name, entry) == FileSearch::Found;
  }

  // The clusters of the chain that starts at `first`; 0 when it is empty or
  // broken (a free, reserved or out-of-range cluster, or a loop).
  uint16_t chainLength(uint16_t first) const;

  // The cluster after `cluster` in its chain, or 0 at the end.
  uint16_t nextCluster(uint16_t cluster) const;

  // The first sector of a data cluster.
  uint32_t firstSector(uint16_t cluster) const;

  uint8_t sectorsPerCluster() const { return sectorsPerCluster_; }

  uint32_t clusterBytes() const { return static_cast<uint32_t>(sectorsPerCluster_) * kSectorSize; }

  // Reads one sector of the volume.
  bool readSector(uint32_t sector, uint8_t* buffer) { return disk_.read(sector, buffer); }

  // Rewrites the first `length` bytes of a file's data from `source`, the
  // last sector filled up with zeros. The file's chain must hold them.
  // Writes nothing unless the medium is still the one mounted (see below).
  bool rewriteData(const DirectoryEntry& entry, uint32_t length, ByteSource& source);

  // Sets the size in a file's directory entry, if the entry still says
  // what `entry` does.
  bool setSize(const DirectoryEntry& entry, uint32_t size);

 private:
  bool readBootSector();
  // True when the drive still holds the medium that was mounted: its boot
  // sector and first FAT read as they did, and the file's directory entry
  // says what `entry` does. A floppy swapped during the run fails this, so
  // nothing is ever written to a disk the program did not boot from.
  bool stillMounted(const DirectoryEntry& entry);
  bool entryUnchanged(const DirectoryEntry& entry);
  bool isDataCluster(uint16_t cluster) const;
  uint16_t fatEntry(uint16_t cluster) const;

  static constexpr uint16_t kMaxFatSectors = 12;  // 4084 clusters of 12 bits

  SectorDevice& disk_;
  bool tried_ = false;
  bool mounted_ = false;
  uint8_t sectorsPerCluster_ = 0;
  uint16_t reservedSectors_ = 0;
  uint16_t rootEntries_ = 0;
  uint16_t sectorsPerFat_ = 0;
  uint32_t rootStart_ = 0;
  uint32_t dataStart_ = 0;
  uint16_t clusterCount_ = 0;
  uint8_t sector_[kSectorSize] = {};
  uint8_t bootSector_[kSectorSize] = {};
  uint8_t fat_[kMaxFatSectors * kSectorSize] = {};
};

}  // namespace zeltra::bios
