// TALVIREN.CFG in the root directory of the boot medium, read through int 13h.
// The boot image never allocates disk space: "creating" the file means
// rewriting an existing one in place, which is done only when it is safe,
// and otherwise fails like a create on a full or write-protected disk.
#pragma once

#include <stdint.h>

#include "base/platform.h"
#include "platform/bios/fat12_volume.h"

namespace zeltra::bios {

class BiosPortListFile final : public PortListFile {
 public:
  explicit BiosPortListFile(Fat12Volume& volume) : volume_(volume) {}

  // Opens TALVIREN.CFG when the root directory has it as a file. Missing
  // only when the whole directory was read and the file is not in it; a
  // disk error, or a medium without a FAT12 file system, is a failure.
  PortListOpen openForReading() override;

  // Reads along the file's cluster chain; -1 on a disk error or a chain
  // shorter than the file's size.
  int16_t read(uint8_t* buffer, uint16_t capacity) override;

  // Succeeds only on an existing TALVIREN.CFG that is not read-only; what is
  // written is kept in memory until close().
  bool create() override;

  // Keeps up to 512 bytes for close(); fails beyond that.
  bool write(const uint8_t* bytes, uint16_t length) override;

  // After create(): rewrites the file's data sectors and its size, but only
  // when the new contents need exactly the clusters the file already has,
  // so the FAT stays as it is and stays right; false otherwise.
  bool close() override;

 private:
  enum class Mode : uint8_t { Closed, Reading, Writing };
  static constexpr uint16_t kMaxWritten = 512;

  bool commit();

  Fat12Volume& volume_;
  Mode mode_ = Mode::Closed;
  DirectoryEntry entry_ = {};
  uint32_t position_ = 0;
  uint16_t cluster_ = 0;
  uint16_t clusterIndex_ = 0;
  uint32_t bufferedSector_ = 0;
  bool buffered_ = false;
  uint16_t written_ = 0;
  bool writeFailed_ = false;
  uint8_t sector_[kSectorSize] = {};
  uint8_t pending_[kMaxWritten] = {};
};

}  // namespace zeltra::bios
