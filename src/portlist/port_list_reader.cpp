#include "portlist/port_list_reader.h"

#include "base/ascii.h"
#include "portlist/address_line.h"

namespace zeltra {

namespace {

constexpr uint16_t kChunkSize = 128;

// The open port-list file, read a chunk at a time and handed out by bytes.
struct ByteSource {
  PortListFile& file;
  ReportWriter* breaks;
  uint8_t chunk[kChunkSize] = {};
  uint16_t position = 0;
  uint16_t filled = 0;
  bool endOfData = false;  // end of file, Ctrl-Z or read error: later lines are empty
  bool readError = false;
};

// One line as read: what it holds, and its first bytes to name it by (only
// the first shownLength of `shown` are set).
struct Line {
  AddressLine judged;
  uint8_t shown[kShownLineLength];
  uint8_t shownLength = 0;
  bool cut = false;
};

void pollBreak(ReportWriter* breaks) {
  if (breaks != nullptr)
    breaks->pollBreak();
}

// Looks at the next byte of the data without taking it; false at the end of
// the data. Refills the chunk when it is used up.
bool peekByte(ByteSource& source, uint8_t& byte) {
  if (source.endOfData)
    return false;
  if (source.position == source.filled) {
    pollBreak(source.breaks);
    int16_t got = source.file.read(source.chunk, kChunkSize);
    if (got < 0 || got > static_cast<int16_t>(kChunkSize))
      source.readError = true;
    if (got <= 0 || source.readError) {
      source.endOfData = true;
      return false;
    }
    source.filled = static_cast<uint16_t>(got);
    source.position = 0;
  }
  byte = source.chunk[source.position];
  if (byte == kEndOfData) {
    source.endOfData = true;
    return false;
  }
  return true;
}

void takeByte(ByteSource& source) {
  ++source.position;
}

// Reads one line, however long, to its end: CR LF, LF alone or CR alone, or
// the end of the data. At the end of the data the line is empty.
void readLine(ByteSource& source, Line& line) {
  uint8_t byte = 0;
  while (peekByte(source, byte)) {
    takeByte(source);
    if (byte == kLineFeed)
      return;
    if (byte == kCarriageReturn) {
      if (peekByte(source, byte) && byte == kLineFeed)
        takeByte(source);
      return;
    }
    line.judged.take(byte);
    if (line.shownLength < kShownLineLength)
      line.shown[line.shownLength++] = byte;
    else
      line.cut = true;
  }
}

bool isListed(const PortTable& table, uint16_t base) {
  for (PortIndex n = 1; n <= table.count; ++n) {
    if (table.ports[n].base == base)
      return true;
  }
  return false;
}

// Reads lines until the list ends (see readPortList); returns whether any
// line was skipped. Nothing after the end of the list is read.
bool readAddresses(PortTable& table, ByteSource& source, PortListObserver* observer) {
  bool skipped = false;
  for (uint32_t number = 1; table.count < kMaxPorts; ++number) {
    Line line;
    readLine(source, line);
    // The line a read error cut short is never judged: the list ends there.
    if (source.readError)
      break;
    if (line.judged.kind() == LineKind::NotAnAddress) {
      skipped = true;
      if (observer != nullptr)
        observer->lineSkipped({number, line.shown, line.shownLength, line.cut});
      continue;
    }
    const uint16_t base = line.judged.value();
    if (base == 0 || isListed(table, base))
      break;
    ++table.count;
    table.ports[table.count].base = base;
  }
  return skipped;
}

void useDefaults(PortTable& table) {
  table.count = kDefaultPortCount;
  for (PortIndex n = 1; n <= kDefaultPortCount; ++n)
    table.ports[n].base = kDefaultPorts[n];
}

}  // namespace

PortListOutcome readPortList(PortTable& table, PortListFile& file, ReportWriter* breaks,
                             PortListObserver* observer) {
  table.count = 0;
  pollBreak(breaks);
  const PortListOpen opened = file.openForReading();
  bool fileError = opened == PortListOpen::Failed;
  bool skipped = false;
  if (opened == PortListOpen::Opened) {
    ByteSource source{file, breaks};
    skipped = readAddresses(table, source, observer);
    fileError = source.readError;
    pollBreak(breaks);
    if (!file.close())
      fileError = true;
  }
  PortListOutcome outcome{table.count == kMaxPorts, false};
  // Only a missing file, or one that yields nothing at all, is written anew.
  // A file that cannot be opened or read to its end may hold the user's list
  // (access denied, a disk not ready yet), and one with skipped lines holds
  // text the user wrote: either is left as it is, and only this run uses
  // the defaults.
  if (fileError || table.count == 0) {
    outcome.writeDefaults = !fileError && !skipped;
    useDefaults(table);
  }
  return outcome;
}

}  // namespace zeltra
