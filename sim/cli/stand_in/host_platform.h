// Stand-in for the POSIX platform layer until it lands: standard output,
// TALVIREN.CFG in a directory and Ctrl-C.
#pragma once

#include <string>

#include "app/platform.h"

namespace zeltra::sim::cli {

class HostConsole final : public Console {
 public:
  bool isCharacterDevice() override;
  bool write(const uint8_t* bytes, uint16_t length) override;
};

class HostPortListFile final : public PortListFile {
 public:
  explicit HostPortListFile(std::string directory)
      : path_(std::move(directory) + "/TALVIREN.CFG") {}
  ~HostPortListFile();
  bool openForReading() override;
  int16_t read(uint8_t* buffer, uint16_t capacity) override;
  bool create() override;
  bool write(const uint8_t* bytes, uint16_t length) override;
  bool close() override;

 private:
  std::string path_;
  int fd_ = -1;
};

class HostRunControl final : public RunControl {
 public:
  HostRunControl();
  bool breakPending() override;
  [[noreturn]] void endRun(uint8_t exitCode) override;
};

}  // namespace zeltra::sim::cli
