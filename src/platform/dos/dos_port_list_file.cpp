#include "platform/dos/dos_port_list_file.h"

namespace zeltra::dos {

namespace {

constexpr char kFileName[] = "TALVIREN.CFG";

}  // namespace

bool DosPortListFile::acceptOnlyFile(Handle handle) {
  if (isCharacterDevice(handle)) {
    closeHandle(handle);
    return false;
  }
  handle_ = handle;
  open_ = true;
  return true;
}

PortListOpen DosPortListFile::openForReading() {
  Handle handle;
  if (open_)
    return PortListOpen::Failed;
  uint16_t error = dos::openForReading(kFileName, handle);
  if (error == kErrorFileNotFound || error == kErrorPathNotFound)
    return PortListOpen::Missing;
  if (error != 0 || !acceptOnlyFile(handle))
    return PortListOpen::Failed;
  return PortListOpen::Opened;
}

int16_t DosPortListFile::read(uint8_t* buffer, uint16_t capacity) {
  if (!open_)
    return -1;
  return readHandle(handle_, buffer, capacity);
}

bool DosPortListFile::create() {
  Handle handle;
  if (open_ || !createFile(kFileName, handle))
    return false;
  return acceptOnlyFile(handle);
}

bool DosPortListFile::write(const uint8_t* bytes, uint16_t length) {
  return open_ && writeHandle(handle_, bytes, length);
}

bool DosPortListFile::close() {
  if (!open_)
    return false;
  open_ = false;
  return closeHandle(handle_);
}

}  // namespace zeltra::dos
