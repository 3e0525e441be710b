#include "portlist/port_list.h"

#include "base/ascii.h"
#include "base/hex_text.h"
#include "portlist/default_port_list.h"

namespace zeltra {

namespace {

constexpr uint8_t kEndOfData = 0x1A;  // Ctrl-Z: nothing after it is read
constexpr uint16_t kMaxLineLength = 255;
constexpr uint16_t kChunkSize = 128;

// The open port-list file, read a chunk at a time and handed out by bytes.
struct LineReader {
  PortListFile& file;
  ReportWriter& out;
  uint8_t chunk[kChunkSize] = {};
  uint16_t position = 0;
  uint16_t filled = 0;
  bool endOfData = false;  // end of file, Ctrl-Z or read error: later lines are empty
  bool readError = false;
};

// Looks at the next byte of the data without taking it; false at the end of
// the data. Refills the chunk when it is used up.
bool peekByte(LineReader& reader, uint8_t& byte) {
  if (reader.endOfData)
    return false;
  if (reader.position == reader.filled) {
    reader.out.pollBreak();
    int16_t got = reader.file.read(reader.chunk, kChunkSize);
    if (got < 0 || got > static_cast<int16_t>(kChunkSize))
      reader.readError = true;
    if (got <= 0 || reader.readError) {
      reader.endOfData = true;
      return false;
    }
    reader.filled = static_cast<uint16_t>(got);
    reader.position = 0;
  }
  byte = reader.chunk[reader.position];
  if (byte == kEndOfData) {
    reader.endOfData = true;
    return false;
  }
  return true;
}

void takeByte(LineReader& reader) {
  ++reader.position;
}

// Reads one line into `line` and returns its length. A line ends at CR, and
// an LF right after the CR belongs to that line end; a lone LF is an ordinary
// character. Past 255 characters the rest of the line is skipped. At the end
// of the data, and for the line a read error cut short, the line is empty.
uint16_t readLine(LineReader& reader, uint8_t (&line)[kMaxLineLength]) {
  uint16_t length = 0;
  uint8_t byte = 0;
  while (peekByte(reader, byte)) {
    takeByte(reader);
    if (byte == kCarriageReturn) {
      if (peekByte(reader, byte) && byte == kLineFeed)
        takeByte(reader);
      return length;
    }
    if (length < kMaxLineLength)
      line[length++] = byte;
  }
  return reader.readError ? 0 : length;
}

bool isListed(const PortTable& table, uint16_t base) {
  for (PortIndex n = 1; n <= table.count; ++n) {
    if (table.ports[n].base == base)
      return true;
  }
  return false;
}

// Each line is one base address in hex. The list ends at the first line
// that reads as 0 (an empty line too) or repeats an address already listed,
// at the end of the data, or with the sixteenth address; nothing after that
// end is read.
void readAddresses(PortTable& table, LineReader& reader) {
  uint8_t line[kMaxLineLength];
  while (table.count < kMaxPorts) {
    uint16_t base = parseHex(line, readLine(reader, line));
    if (base == 0 || isListed(table, base))
      return;
    ++table.count;
    table.ports[table.count].base = base;
    if (table.count == kMaxPorts) {
      reader.out.text("Maximum number of ports ");
      reader.out.number(kMaxPorts);
      reader.out.endLine();
    }
  }
}

void useDefaults(PortTable& table) {
  table.count = kDefaultPortCount;
  for (PortIndex n = 1; n <= kDefaultPortCount; ++n)
    table.ports[n].base = kDefaultPorts[n];
}

// Uses the four default addresses and writes them to the file anew. The next
// run trusts whatever list the file holds, so it must never hold part of
// this one: the list goes out in one write, and a break is acted on only
// before the file is touched or once it is closed. After a failed write or
// close the file is created once more and left empty, which gives the
// defaults again. A file that cannot be created changes nothing else.
void writeDefaultList(PortTable& table, PortListFile& file, ReportWriter& out) {
  useDefaults(table);
  const DefaultPortList list = defaultPortList();

  out.pollBreak();
  if (file.create()) {
    bool written = file.write(list.bytes, sizeof list.bytes);
    written = file.close() && written;
    if (!written && file.create())
      file.close();
  }
  out.pollBreak();
}

}  // namespace

void loadPortList(PortTable& table, PortListFile& file, ReportWriter& out) {
  out.beginPortList();
  table.count = 0;

  out.pollBreak();
  const PortListOpen opened = file.openForReading();
  bool fileError = opened == PortListOpen::Failed;
  if (opened == PortListOpen::Opened) {
    LineReader reader{file, out};
    readAddresses(table, reader);
    fileError = reader.readError;
    out.pollBreak();
    if (!file.close())
      fileError = true;
  }
  // Only a missing file, or one that yields no address, is written anew. A
  // file that cannot be opened or read to its end may hold the user's list
  // (access denied, a disk not ready yet): it is left as it is, and only
  // this run uses the defaults.
  if (fileError)
    useDefaults(table);
  else if (table.count == 0)
    writeDefaultList(table, file, out);
}

}  // namespace zeltra
