// The port list, read once before the run. The ports a run touches depend on
// the bases in TALVIREN.CFG, which the diagnostic itself reads only after the
// banner; but access must be granted, or refused with a message, before
// anything is written. So the port-list step is first run over the file with its output
// and its writes held back, recording what each read returned; the run proper
// then reads those same results again, so it examines exactly the ports that
// were granted even if the file changes in between. Creating the default list
// is left to the run proper, at its usual place after the banner.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "base/platform.h"
#include "base/port_table.h"

namespace zeltra::linux_host {

// What the reading side of the file returned, call by call.
struct PortListReading {
  enum class Call { Open, Read, Close };
  struct Result {
    Call call;
    int16_t value;               // open: a PortListOpen; close: 1 success, 0 failure;
                                 // read: its result
    std::vector<uint8_t> bytes;  // read: the bytes delivered
  };
  std::vector<Result> results;
};

// The most bytes kept from one reading; a read beyond them fails as a read
// error does. Sixteen lines of 255 characters need a few kilobytes.
inline constexpr size_t kMaxPortListBytes = 1 << 20;

// Passes opening, reading and closing after reading on to `file` and records
// their results; creating and writing are only pretended to succeed.
class RecordingPortListFile final : public PortListFile {
 public:
  // Records what `file` answers into `reading`.
  RecordingPortListFile(PortListFile& file, PortListReading& reading);

  PortListOpen openForReading() override;
  int16_t read(uint8_t* buffer, uint16_t capacity) override;
  bool create() override;
  bool write(const uint8_t* bytes, uint16_t length) override;
  bool close() override;

 private:
  PortListFile& file_;
  PortListReading& reading_;
  size_t bytesRead_;
  bool writing_;
};

// Answers opening, reading and closing after reading from a recording, in
// its order; creating, writing and closing after creating go to `file`.
class ReplayingPortListFile final : public PortListFile {
 public:
  // Replays `reading`; writes go to `file`.
  ReplayingPortListFile(PortListFile& file, const PortListReading& reading);

  // The recorded result; Failed once the replay has left the recording, so
  // that a file whose reading was never seen is never written anew.
  PortListOpen openForReading() override;
  int16_t read(uint8_t* buffer, uint16_t capacity) override;
  bool create() override;
  bool write(const uint8_t* bytes, uint16_t length) override;
  bool close() override;

 private:
  // The next recorded result if it is of this call; null once they differ.
  const PortListReading::Result* next(PortListReading::Call call);

  PortListFile& file_;
  const PortListReading& reading_;
  size_t position_;
  bool writing_;
};

// Runs the port-list step over `file` with its output discarded and its writes held
// back, and returns the table it fills; `reading` receives what it read.
PortTable prereadPortList(PortListFile& file, PortListReading& reading);

}  // namespace zeltra::linux_host
