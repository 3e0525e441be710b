// TEMPORARY stand-in for src/platform/posix until it lands on main.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform.h"

namespace zeltra {

class PosixConsole final : public Console {
 public:
  bool isCharacterDevice() override {
    struct stat st;
    return fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
  }
  bool write(const uint8_t* bytes, uint16_t length) override {
    return ::write(1, bytes, length) == length;
  }
};

class PosixPortListFile final : public PortListFile {
 public:
  bool openForReading() override {
    fd_ = ::open("TALVIREN.CFG", O_RDONLY | O_NOFOLLOW);
    return fd_ >= 0;
  }
  int16_t read(uint8_t* buffer, uint16_t capacity) override {
    if (capacity > 16384)
      capacity = 16384;
    return static_cast<int16_t>(::read(fd_, buffer, capacity));
  }
  bool create() override {
    fd_ = ::open("TALVIREN.CFG", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    return fd_ >= 0;
  }
  bool write(const uint8_t* bytes, uint16_t length) override {
    return ::write(fd_, bytes, length) == length;
  }
  bool close() override {
    int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
  }

 private:
  int fd_ = -1;
};

class PosixRunControl final : public RunControl {
 public:
  bool breakPending() override { return false; }
  [[noreturn]] void endRun(uint8_t code) override { _exit(code); }
};

}  // namespace zeltra
