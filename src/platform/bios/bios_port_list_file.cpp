#include "platform/bios/bios_port_list_file.h"

namespace zeltra::bios {

namespace {

constexpr char kFileName[] = "TALVIRENCFG";

// The bytes kept by write(), handed to the volume at close().
class PendingBytes final : public ByteSource {
 public:
  explicit PendingBytes(const uint8_t* bytes) : bytes_(bytes) {}

  void fill(uint32_t offset, uint8_t* to, uint16_t count) override {
    for (uint16_t k = 0; k < count; ++k)
      to[k] = bytes_[offset + k];
  }

 private:
  const uint8_t* bytes_;
};

}  // namespace

PortListOpen BiosPortListFile::openForReading() {
  if (mode_ != Mode::Closed)
    return PortListOpen::Failed;
  const FileSearch search = volume_.searchFile(kFileName, entry_);
  if (search != FileSearch::Found)
    return search == FileSearch::Missing ? PortListOpen::Missing : PortListOpen::Failed;
  mode_ = Mode::Reading;
  position_ = 0;
  cluster_ = entry_.firstCluster;
  clusterIndex_ = 0;
  buffered_ = false;
  return PortListOpen::Opened;
}

int16_t BiosPortListFile::read(uint8_t* buffer, uint16_t capacity) {
  if (mode_ != Mode::Reading)
    return -1;
  uint16_t count = 0;
  const uint32_t clusterBytes = volume_.clusterBytes();
  while (count < capacity && position_ < entry_.size) {
    const uint16_t wanted = static_cast<uint16_t>(position_ / clusterBytes);
    while (clusterIndex_ < wanted && cluster_ != 0) {
      cluster_ = volume_.nextCluster(cluster_);
      ++clusterIndex_;
    }
    if (cluster_ == 0)
      return -1;
    const uint32_t inCluster = position_ % clusterBytes;
    const uint32_t sector = volume_.firstSector(cluster_) + inCluster / kSectorSize;
    if (!buffered_ || bufferedSector_ != sector) {
      buffered_ = false;
      if (!volume_.readSector(sector, sector_))
        return -1;
      buffered_ = true;
      bufferedSector_ = sector;
    }
    for (uint16_t at = static_cast<uint16_t>(inCluster % kSectorSize);
         at < kSectorSize && count < capacity && position_ < entry_.size; ++at) {
      buffer[count++] = sector_[at];
      ++position_;
    }
  }
  return static_cast<int16_t>(count);
}

bool BiosPortListFile::create() {
  if (mode_ != Mode::Closed || !volume_.findFile(kFileName, entry_) ||
      (entry_.attributes & kAttributeReadOnly) != 0)
    return false;
  mode_ = Mode::Writing;
  written_ = 0;
  writeFailed_ = false;
  return true;
}

bool BiosPortListFile::write(const uint8_t* bytes, uint16_t length) {
  if (mode_ != Mode::Writing)
    return false;
  if (length > kMaxWritten - written_) {
    writeFailed_ = true;
    return false;
  }
  for (uint16_t k = 0; k < length; ++k)
    pending_[written_++] = bytes[k];
  return true;
}

bool BiosPortListFile::close() {
  const Mode mode = mode_;
  mode_ = Mode::Closed;
  if (mode == Mode::Reading)
    return true;
  if (mode == Mode::Writing)
    return !writeFailed_ && commit();
  return false;
}

bool BiosPortListFile::commit() {
  const uint32_t clusterBytes = volume_.clusterBytes();
  const uint32_t needed = (written_ + clusterBytes - 1) / clusterBytes;
  const uint32_t held = entry_.firstCluster == 0 ? 0 : volume_.chainLength(entry_.firstCluster);
  // A broken chain (0) never matches a file that needs clusters, and an
  // empty file keeps no cluster.
  if (needed != held || (held == 0 && entry_.firstCluster != 0))
    return false;
  PendingBytes source(pending_);
  if (!volume_.rewriteData(entry_, written_, source))
    return false;
  return entry_.size == written_ || volume_.setSize(entry_, written_);
}

}  // namespace zeltra::bios
