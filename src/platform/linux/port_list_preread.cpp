#include "platform/linux/port_list_preread.h"

#include <algorithm>
#include <cstdlib>

#include "portlist/port_list.h"
#include "report/report_writer.h"

namespace zeltra::linux_host {

namespace {

using Call = PortListReading::Call;

// Standard output of the reading pass: everything is accepted and dropped.
class DiscardingConsole final : public Console {
 public:
  bool isCharacterDevice() override { return true; }
  bool write(const uint8_t*, uint16_t) override { return true; }
};

// The reading pass is never broken off: a console break is acted on by the
// run proper, at the same file and console operations.
class UnbrokenRun final : public RunControl {
 public:
  bool breakPending() override { return false; }
  [[noreturn]] void endRun(uint8_t) override { std::abort(); }
};

}  // namespace

RecordingPortListFile::RecordingPortListFile(PortListFile& file, PortListReading& reading)
    : file_(file), reading_(reading), bytesRead_(0), writing_(false) {}

PortListOpen RecordingPortListFile::openForReading() {
  PortListOpen opened = file_.openForReading();
  reading_.results.push_back({Call::Open, static_cast<int16_t>(opened), {}});
  return opened;
}

int16_t RecordingPortListFile::read(uint8_t* buffer, uint16_t capacity) {
  int16_t got = -1;
  if (bytesRead_ < kMaxPortListBytes)
    got = file_.read(buffer, capacity);
  PortListReading::Result result{Call::Read, got, {}};
  if (got > 0) {
    result.bytes.assign(buffer, buffer + got);
    bytesRead_ += static_cast<size_t>(got);
  }
  reading_.results.push_back(std::move(result));
  return got;
}

bool RecordingPortListFile::create() {
  writing_ = true;
  return true;
}

bool RecordingPortListFile::write(const uint8_t*, uint16_t) {
  return true;
}

bool RecordingPortListFile::close() {
  if (writing_) {
    writing_ = false;
    return true;
  }
  bool closed = file_.close();
  reading_.results.push_back({Call::Close, closed, {}});
  return closed;
}

ReplayingPortListFile::ReplayingPortListFile(PortListFile& file, const PortListReading& reading)
    : file_(file), reading_(reading), position_(0), writing_(false) {}

const PortListReading::Result* ReplayingPortListFile::next(Call call) {
  if (position_ >= reading_.results.size() || reading_.results[position_].call != call) {
    position_ = reading_.results.size();
    return nullptr;
  }
  return &reading_.results[position_++];
}

PortListOpen ReplayingPortListFile::openForReading() {
  const PortListReading::Result* result = next(Call::Open);
  if (result == nullptr)
    return PortListOpen::Failed;
  return static_cast<PortListOpen>(result->value);
}

int16_t ReplayingPortListFile::read(uint8_t* buffer, uint16_t capacity) {
  const PortListReading::Result* result = next(Call::Read);
  if (result == nullptr)
    return -1;
  size_t length = std::min<size_t>(result->bytes.size(), capacity);
  std::copy_n(result->bytes.begin(), length, buffer);
  return result->value > 0 ? static_cast<int16_t>(length) : result->value;
}

bool ReplayingPortListFile::create() {
  writing_ = true;
  return file_.create();
}

bool ReplayingPortListFile::write(const uint8_t* bytes, uint16_t length) {
  return file_.write(bytes, length);
}

bool ReplayingPortListFile::close() {
  if (writing_) {
    writing_ = false;
    return file_.close();
  }
  const PortListReading::Result* result = next(Call::Close);
  return result != nullptr && result->value != 0;
}

PortTable prereadPortList(PortListFile& file, PortListReading& reading) {
  DiscardingConsole console;
  UnbrokenRun control;
  ReportWriter out(console, control);
  RecordingPortListFile recording(file, reading);
  PortTable table = {};
  loadPortList(table, recording, out);
  return table;
}

}  // namespace zeltra::linux_host
