// TALVIREN.CFG in the current directory, through DOS file handles.
#pragma once

#include <stdint.h>

#include "base/platform.h"
#include "platform/dos/dos_services.h"

namespace zeltra::dos {

class DosPortListFile final : public PortListFile {
 public:
  // Missing only on DOS errors 2 and 3 (file or path not found); a device
  // under the name and every other error (too many open files, access
  // denied, a critical error) is a failure.
  PortListOpen openForReading() override;
  int16_t read(uint8_t* buffer, uint16_t capacity) override;
  // Refuses a device: DOS opens a device for any name whose first part is a
  // device name, whatever the extension.
  bool create() override;
  bool write(const uint8_t* bytes, uint16_t length) override;
  bool close() override;

 private:
  // Keeps a handle open on a disk file; closes it and fails on a device.
  bool acceptOnlyFile(Handle handle);

  Handle handle_ = 0;
  bool open_ = false;
};

}  // namespace zeltra::dos
