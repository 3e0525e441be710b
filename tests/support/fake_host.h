// Console, port-list file and run control for tests: output collected in
// memory, a file held in memory, and failures and console breaks on cue; and
// an observer that keeps the port-list lines it hears were skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/run_ended.h"

namespace zeltra::test {

// FakeRunControl::endRun throws it, so a test sees the run end.
using zeltra::RunEnded;

class FakeConsole : public Console {
 public:
  bool characterDevice = true;
  // 1-based index of the write() call that fails; 0 never.
  int failAtWrite = 0;
  // Fail that write and every later one.
  bool failForever = false;

  std::string output;                 // bytes that reached standard output
  std::vector<std::string> attempts;  // what each write() call was given, failed or not
  int writes = 0;

  bool isCharacterDevice() override { return characterDevice; }
  bool write(const uint8_t* bytes, uint16_t length) override;
};

class FakePortListFile : public PortListFile {
 public:
  // Content of TALVIREN.CFG; nullopt when there is no such file.
  std::optional<std::string> content;
  // Opening fails as it does for a file that is there but cannot be read
  // (access denied, a disk error), whatever `content` holds.
  bool failOpen = false;
  // Reading fails once this many bytes have been delivered; -1 never.
  long failReadAfter = -1;
  bool failClose = false;  // closing after reading fails
  bool failCreate = false;
  // Writing fails once this many bytes have been written, keeping those that
  // fit; -1 never, 0 at the first byte.
  long failWriteAfter = -1;
  bool failCloseAfterWriting = false;
  // Bytes handed out per read() call.
  uint16_t readChunk = 128;

  int opens = 0;
  int creates = 0;
  int operations = 0;  // every call of any operation

  PortListOpen openForReading() override;
  int16_t read(uint8_t* buffer, uint16_t capacity) override;
  bool create() override;
  bool write(const uint8_t* bytes, uint16_t length) override;
  bool close() override;

 private:
  enum class Mode { Closed, Reading, Writing } mode_ = Mode::Closed;
  size_t position_ = 0;
};

// One port-list line the reader skipped, as the observer was told of it.
struct HeardLine {
  uint32_t number = 0;
  std::string shown;  // the bytes it was given
  bool cut = false;
  bool operator==(const HeardLine&) const = default;
};

// How a failed comparison shows a skipped line.
void PrintTo(const HeardLine& line, std::ostream* os);

class FakePortListObserver : public PortListObserver {
 public:
  std::vector<HeardLine> heard;

  void lineSkipped(const SkippedLine& line) override;
};

// What a run had done by the time of one console-break poll.
struct PollRecord {
  size_t outputBytes = 0;     // bytes that had reached standard output
  uint64_t portAccesses = 0;  // port reads and writes and interrupt-flag changes
  int fileOperations = 0;     // operations on the port-list file
};

class FakeRunControl : public RunControl {
 public:
  // 1-based index of the breakPending() poll that reports a break; 0 never.
  int breakAtPoll = 0;
  int polls = 0;
  bool breakTaken = false;  // a poll has reported the break
  // When set, every poll asks it what the run had done and keeps the answer.
  std::function<PollRecord()> observe;
  std::vector<PollRecord> record;

  bool breakPending() override;
  [[noreturn]] void endRun(uint8_t exitCode) override { throw RunEnded{exitCode}; }
};

}  // namespace zeltra::test
