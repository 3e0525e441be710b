// TALVIREN.CFG on a POSIX file system, opened so that a name planted in the
// directory cannot redirect the program. The Linux build runs as root, so a
// symbolic link, a device, a FIFO or a directory under that name, or a hard
// link to another file, is refused as a file error: the run then goes on
// with the default list, and no file is truncated or written.
#pragma once

#include <stddef.h>

#include <memory>

#include "base/platform.h"

namespace zeltra::posix {

inline constexpr char kPortListFileName[] = "TALVIREN.CFG";

class PosixPortListFile final : public PortListFile {
 public:
  // The file in the current directory.
  PosixPortListFile();
  // The file in the directory open as `directoryFd`; the descriptor stays
  // the caller's and must outlive this object.
  explicit PosixPortListFile(int directoryFd);
  // The file in the directory at `directoryPath`; when that directory cannot
  // be opened, every operation fails.
  explicit PosixPortListFile(const char* directoryPath);
  // Closes a file left open, and the directory if this object opened it.
  ~PosixPortListFile();
  PosixPortListFile(const PosixPortListFile&) = delete;
  PosixPortListFile& operator=(const PosixPortListFile&) = delete;

  // Opens an existing regular file for reading. Missing only when the name
  // is not there (ENOENT); a link or any other kind of file under the name,
  // and every other error (EACCES, EMFILE, EIO...), is a failure.
  PortListOpen openForReading() override;

  // Reads the next bytes, going on after signals. The file is read from the
  // system in large blocks and handed out from them, so a long file costs a
  // system call per block, not per request.
  int16_t read(uint8_t* buffer, uint16_t capacity) override;

  // Creates the file (mode 0644 before the umask) or truncates the existing
  // regular file of that name, never following a link and never truncating
  // a file with other names.
  bool create() override;

  // Writes all bytes, going on after signals and short writes.
  bool write(const uint8_t* bytes, uint16_t length) override;

  // Closes the open file; false when none is open or the close failed.
  bool close() override;

 private:
  static constexpr size_t kBlockSize = size_t{1} << 16;

  int directoryFd_;
  bool ownsDirectory_;
  int fd_;
  std::unique_ptr<uint8_t[]> block_;  // allocated at the first read
  size_t blockPosition_ = 0;
  size_t blockFilled_ = 0;
};

}  // namespace zeltra::posix
