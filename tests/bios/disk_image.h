// A 1.44 MB FAT12 floppy image in memory, made by mkfs.fat and mtools as a
// user's tools would make it, standing in for the boot drive. Writes can be
// refused (a write-protected disk), reads of chosen sectors fail (a bad
// sector), and every written sector is recorded.
#pragma once

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "platform/bios/sector_device.h"

namespace zeltra::bios::test {

struct ImageFile {
  std::string name;      // as mtools takes it: "TALVIREN.CFG"
  std::string contents;  // bytes
};

class DiskImage final : public SectorDevice {
 public:
  // mkfs.fat's 1.44 MB layout with each file copied in, in order.
  static DiskImage make(const std::vector<ImageFile>& files);

  // Copies one more file in, as mcopy does.
  void add(const ImageFile& file);

  // Runs an mtools command on the image, which the command names %IMAGE%
  // ("mattrib -i %IMAGE% +r ::TALVIREN.CFG").
  void mtools(const std::string& command) { withImage(command); }

  bool read(uint32_t sector, uint8_t* buffer) override;
  bool write(uint32_t sector, const uint8_t* buffer) override;

  // A file's bytes as mtools reads them, or "<none>" when there is no file.
  std::string file(const std::string& name) const;

  // True when fsck.fat finds nothing wrong.
  bool fileSystemClean() const;

  std::vector<uint8_t> bytes;
  bool writeProtected = false;
  std::set<uint32_t> unreadable;  // sectors whose reads fail
  std::set<uint32_t> written;

 private:
  // Runs a shell command with %IMAGE% standing for a copy of the image; the
  // image takes the copy's bytes afterwards. Returns standard output.
  std::string withImage(const std::string& command, int* status = nullptr);
};

}  // namespace zeltra::bios::test
