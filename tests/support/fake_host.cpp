#include "fake_host.h"

#include <algorithm>

namespace zeltra::test {

bool FakeConsole::write(const uint8_t* bytes, uint16_t length) {
  ++writes;
  attempts.emplace_back(reinterpret_cast<const char*>(bytes), length);
  if (failAtWrite != 0 && (writes == failAtWrite || (failForever && writes > failAtWrite))) {
    return false;
  }
  output.append(reinterpret_cast<const char*>(bytes), length);
  return true;
}

void PrintTo(const HeardLine& line, std::ostream* os) {
  *os << "line " << line.number << " \"" << line.shown << "\"" << (line.cut ? "..." : "");
}

void FakePortListObserver::lineSkipped(const SkippedLine& line) {
  heard.push_back(
      {line.number, std::string(reinterpret_cast<const char*>(line.text), line.length), line.cut});
}

PortListOpen FakePortListFile::openForReading() {
  ++operations;
  ++opens;
  if (failOpen || mode_ != Mode::Closed)
    return PortListOpen::Failed;
  if (!content)
    return PortListOpen::Missing;
  mode_ = Mode::Reading;
  position_ = 0;
  return PortListOpen::Opened;
}

int16_t FakePortListFile::read(uint8_t* buffer, uint16_t capacity) {
  ++operations;
  if (mode_ != Mode::Reading)
    return -1;
  if (failReadAfter >= 0 && position_ >= static_cast<size_t>(failReadAfter))
    return -1;
  size_t available = content->size() - position_;
  size_t take = std::min<size_t>({available, capacity, readChunk});
  if (failReadAfter >= 0)
    take = std::min(take, static_cast<size_t>(failReadAfter) - position_);
  std::copy_n(content->data() + position_, take, buffer);
  position_ += take;
  return static_cast<int16_t>(take);
}

bool FakePortListFile::create() {
  ++operations;
  ++creates;
  if (failCreate || mode_ != Mode::Closed)
    return false;
  mode_ = Mode::Writing;
  content = std::string();
  return true;
}

bool FakePortListFile::write(const uint8_t* bytes, uint16_t length) {
  ++operations;
  if (mode_ != Mode::Writing)
    return false;
  size_t take = length;
  if (failWriteAfter >= 0) {
    size_t limit = static_cast<size_t>(failWriteAfter);
    take = std::min(take, content->size() < limit ? limit - content->size() : 0);
  }
  content->append(reinterpret_cast<const char*>(bytes), take);
  return take == length;
}

bool FakePortListFile::close() {
  ++operations;
  Mode was = mode_;
  mode_ = Mode::Closed;
  if (was == Mode::Reading)
    return !failClose;
  return was == Mode::Writing && !failCloseAfterWriting;
}

bool FakeRunControl::breakPending() {
  if (observe)
    record.push_back(observe());
  if (++polls != breakAtPoll)
    return false;
  breakTaken = true;
  return true;
}

}  // namespace zeltra::test
