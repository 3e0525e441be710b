#include "platform/bios/fat12_volume.h"

#include "platform/bios/boot_layout.h"

namespace zeltra::bios {

namespace {

constexpr uint16_t kEntrySize = DIR_ENTRY_SIZE;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeletedEntry = 0xE5;
constexpr uint16_t kFirstDataCluster = 2;
constexpr uint16_t kMaxFat12Clusters = 4084;
constexpr uint16_t kEndOfChainFrom = 0xFF8;

uint16_t word(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t doubleWord(const uint8_t* bytes) {
  return word(bytes) | static_cast<uint32_t>(word(bytes + 2)) << 16;
}

void putDoubleWord(uint8_t* bytes, uint32_t value) {
  for (uint8_t k = 0; k < 4; ++k)
    bytes[k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

bool Fat12Volume::mount() {
  if (!tried_) {
    tried_ = true;
    mounted_ = readBootSector();
  }
  return mounted_;
}

bool Fat12Volume::readBootSector() {
  if (!disk_.read(0, sector_))
    return false;
  for (uint16_t k = 0; k < kSectorSize; ++k)
    bootSector_[k] = sector_[k];
  // The parameter block, at its fixed offsets in the boot sector.
  const uint16_t bytesPerSector = word(sector_ + BPB_BYTES_PER_SECTOR);
  sectorsPerCluster_ = sector_[BPB_SECTORS_PER_CLUSTER];
  reservedSectors_ = word(sector_ + BPB_RESERVED_SECTORS);
  const uint8_t fatCount = sector_[BPB_FAT_COUNT];
  rootEntries_ = word(sector_ + BPB_ROOT_ENTRIES);
  uint32_t totalSectors = word(sector_ + BPB_TOTAL_SECTORS);
  if (totalSectors == 0)
    totalSectors = doubleWord(sector_ + BPB_TOTAL_SECTORS_32);
  sectorsPerFat_ = word(sector_ + BPB_SECTORS_PER_FAT);
  if (word(sector_ + BOOT_SIGNATURE_OFFSET) != BOOT_SIGNATURE || bytesPerSector != kSectorSize ||
      sectorsPerCluster_ == 0 || (sectorsPerCluster_ & (sectorsPerCluster_ - 1)) != 0 ||
      reservedSectors_ == 0 || fatCount == 0 || rootEntries_ == 0 ||
      rootEntries_ % (kSectorSize / kEntrySize) != 0 || sectorsPerFat_ == 0 ||
      sectorsPerFat_ > kMaxFatSectors)
    return false;
  rootStart_ = reservedSectors_ + static_cast<uint32_t>(fatCount) * sectorsPerFat_;
  dataStart_ = rootStart_ + rootEntries_ / (kSectorSize / kEntrySize);
  if (totalSectors <= dataStart_)
    return false;
  const uint32_t clusters = (totalSectors - dataStart_) / sectorsPerCluster_;
  if (clusters == 0 || clusters > kMaxFat12Clusters)
    return false;
  clusterCount_ = static_cast<uint16_t>(clusters);
  // The FAT must describe every cluster: 1.5 bytes each after two reserved.
  if ((static_cast<uint32_t>(clusterCount_) + kFirstDataCluster) * 3 / 2 + 1 >
      static_cast<uint32_t>(sectorsPerFat_) * kSectorSize)
    return false;
  for (uint16_t k = 0; k < sectorsPerFat_; ++k) {
    if (!disk_.read(reservedSectors_ + k, fat_ + k * kSectorSize))
      return false;
  }
  return true;
}

FileSearch Fat12Volume::searchFile(const char* name, DirectoryEntry& entry) {
  if (!mount())
    return FileSearch::DiskError;
  const uint16_t sectors = rootEntries_ / (kSectorSize / kEntrySize);
  for (uint16_t k = 0; k < sectors; ++k) {
    if (!disk_.read(rootStart_ + k, sector_))
      return FileSearch::DiskError;
    for (uint16_t at = 0; at < kSectorSize; at = static_cast<uint16_t>(at + kEntrySize)) {
      const uint8_t* e = sector_ + at;
      if (e[0] == kEndOfDirectory)
        return FileSearch::Missing;
      if (e[0] == kDeletedEntry ||
          (e[DIR_ATTRIBUTES] & (kAttributeVolumeLabel | kAttributeDirectory)) != 0)
        continue;
      bool same = true;
      for (uint8_t c = 0; c < DIR_NAME_LENGTH && same; ++c)
        same = e[c] == static_cast<uint8_t>(name[c]);
      if (!same)
        continue;
      entry = {rootStart_ + k, at, e[DIR_ATTRIBUTES], word(e + DIR_FIRST_CLUSTER),
               doubleWord(e + DIR_FILE_SIZE)};
      return FileSearch::Found;
    }
  }
  return FileSearch::Missing;
}

bool Fat12Volume::isDataCluster(uint16_t cluster) const {
  return cluster >= kFirstDataCluster && cluster < clusterCount_ + kFirstDataCluster;
}

uint16_t Fat12Volume::fatEntry(uint16_t cluster) const {
  // Entry n is the 12 bits at byte n * 3 / 2: the low ones for an even n.
  const uint16_t value = word(fat_ + cluster + cluster / 2);
  return (cluster & 1) != 0 ? static_cast<uint16_t>(value >> 4)
                            : static_cast<uint16_t>(value & 0x0FFF);
}

uint16_t Fat12Volume::nextCluster(uint16_t cluster) const {
  if (!isDataCluster(cluster))
    return 0;
  const uint16_t value = fatEntry(cluster);
  return isDataCluster(value) ? value : 0;
}

uint16_t Fat12Volume::chainLength(uint16_t first) const {
  if (!mounted_ || !isDataCluster(first))
    return 0;
  uint16_t length = 1;
  for (uint16_t cluster = first;; ++length) {
    const uint16_t value = fatEntry(cluster);
    if (value >= kEndOfChainFrom)
      return length;
    // A free or bad cluster, one past the end, or more links than clusters
    // (a loop): the chain is broken.
    if (!isDataCluster(value) || length >= clusterCount_)
      return 0;
    cluster = value;
  }
}

uint32_t Fat12Volume::firstSector(uint16_t cluster) const {
  return dataStart_ + static_cast<uint32_t>(cluster - kFirstDataCluster) * sectorsPerCluster_;
}

bool Fat12Volume::entryUnchanged(const DirectoryEntry& entry) {
  if (!disk_.read(entry.sector, sector_))
    return false;
  const uint8_t* e = sector_ + entry.offset;
  return e[DIR_ATTRIBUTES] == entry.attributes &&
         word(e + DIR_FIRST_CLUSTER) == entry.firstCluster &&
         doubleWord(e + DIR_FILE_SIZE) == entry.size;
}

bool Fat12Volume::stillMounted(const DirectoryEntry& entry) {
  if (!mounted_ || !disk_.read(0, sector_))
    return false;
  for (uint16_t k = 0; k < kSectorSize; ++k) {
    if (sector_[k] != bootSector_[k])
      return false;
  }
  for (uint16_t s = 0; s < sectorsPerFat_; ++s) {
    if (!disk_.read(reservedSectors_ + s, sector_))
      return false;
    for (uint16_t k = 0; k < kSectorSize; ++k) {
      if (sector_[k] != fat_[s * kSectorSize + k])
        return false;
    }
  }
  return entryUnchanged(entry);
}

bool Fat12Volume::rewriteData(const DirectoryEntry& entry, uint32_t length, ByteSource& source) {
  if (!stillMounted(entry))
    return false;
  uint16_t cluster = entry.firstCluster;
  uint32_t done = 0;
  while (done < length) {
    if (!isDataCluster(cluster))
      return false;
    for (uint8_t k = 0; k < sectorsPerCluster_ && done < length; ++k) {
      const uint32_t left = length - done;
      const uint16_t count = left < kSectorSize ? static_cast<uint16_t>(left) : kSectorSize;
      for (uint16_t b = count; b < kSectorSize; ++b)
        sector_[b] = 0;
      source.fill(done, sector_, count);
      if (!disk_.write(firstSector(cluster) + k, sector_))
        return false;
      done += count;
    }
    cluster = nextCluster(cluster);
  }
  return true;
}

bool Fat12Volume::setSize(const DirectoryEntry& entry, uint32_t size) {
  if (!disk_.read(entry.sector, sector_))
    return false;
  putDoubleWord(sector_ + entry.offset + DIR_FILE_SIZE, size);
  return disk_.write(entry.sector, sector_);
}

}  // namespace zeltra::bios
