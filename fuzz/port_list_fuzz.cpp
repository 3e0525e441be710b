// Feeds any bytes to the port-list reader as the content of TALVIREN.CFG,
// served in chunks of a size the input chooses, and holds the result (the
// bases, the full-list line, the skipped lines named, the file written)
// against the plain model of the rules. The first byte chooses the chunk size (bits
// 0-5, 1 to 64 bytes) and what becomes of the file (bits 6-7: read as it is,
// a close error, missing, or an open that fails); the rest is the content.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/port_table.h"
#include "fake_host.h"
#include "port_list_model.h"
#include "portlist/port_list.h"
#include "report/report_writer.h"

namespace {

using namespace zeltra;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "port-list invariant broken: %s\n", what);
    std::abort();
  }
}

// What becomes of the file: read as it is, a close error after reading, no
// file, or an open that fails on a file that is there.
enum class Fate : uint8_t { Read, CloseFails, Missing, OpenFails };

// The file's bytes live in a buffer of exactly their size, so a read past
// them is caught by AddressSanitizer; whatever of the caller's buffer a read
// does not fill is scribbled over, so a reader that uses stale bytes goes wrong.
struct MemoryFile : PortListFile {
  std::vector<uint8_t> data;
  size_t position = 0;
  uint16_t chunk = 1;
  Fate fate = Fate::Read;
  bool open = false;
  bool writing = false;
  std::string written;

  PortListOpen openForReading() override {
    check(!open, "open while the file is open");
    if (fate == Fate::Missing)
      return PortListOpen::Missing;
    if (fate == Fate::OpenFails)
      return PortListOpen::Failed;
    open = true;
    position = 0;
    return PortListOpen::Opened;
  }
  int16_t read(uint8_t* buffer, uint16_t capacity) override {
    check(open && !writing, "read of a file that is not open for reading");
    size_t take = std::min<size_t>({data.size() - position, size_t{capacity}, size_t{chunk}});
    if (take != 0)
      std::memcpy(buffer, data.data() + position, take);
    std::memset(buffer + take, 'A', capacity - take);
    position += take;
    return static_cast<int16_t>(take);
  }
  bool create() override {
    check(!open, "create while the file is open");
    open = writing = true;
    written.clear();
    return true;
  }
  bool write(const uint8_t* bytes, uint16_t length) override {
    check(writing, "write of a file that is not open for writing");
    written.append(reinterpret_cast<const char*>(bytes), length);
    return true;
  }
  bool close() override {
    check(open, "close of a file that is not open");
    bool failing = fate == Fate::CloseFails && !writing;
    open = writing = false;
    return !failing;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0)
    return 0;
  MemoryFile file;
  file.chunk = static_cast<uint16_t>((input[0] & 0x3F) + 1);
  file.fate = static_cast<Fate>(input[0] >> 6);
  file.data.assign(input + 1, input + size);
  // Output to a file, so it is collected in pieces; no console break ever.
  zeltra::test::FakeConsole console;
  console.characterDevice = false;
  zeltra::test::FakeRunControl control;
  ReportWriter out(console, control);
  zeltra::test::FakePortListObserver observer;
  PortTable table = {};

  loadPortList(table, file, out, &observer);
  out.flush();

  check(table.count >= 1 && table.count <= kMaxPorts, "count out of 1..16");
  for (PortIndex i = 1; i <= table.count; ++i) {
    check(table.ports[i].base != 0, "a zero base");
    for (PortIndex j = 1; j < i; ++j)
      check(table.ports[i].base != table.ports[j].base, "a repeat");
  }

  // The full-list line and the skipped lines come from the reading; a close
  // error afterwards gives the defaults for the run and leaves the file as
  // it was. A missing file gets the default list; one that cannot be opened
  // is left alone.
  std::string content(file.data.begin(), file.data.end());
  fuzz::PortListModel model;
  bool fullMessage = false;
  std::vector<fuzz::ModelSkippedLine> skipped;
  switch (file.fate) {
    case Fate::Read:
      model = fuzz::modelPortList(&content);
      fullMessage = model.fullMessage;
      skipped = model.skipped;
      break;
    case Fate::CloseFails: {
      const fuzz::PortListModel read = fuzz::modelPortList(&content);
      fullMessage = read.fullMessage;
      skipped = read.skipped;
      model = fuzz::modelUnreadableFile();
      break;
    }
    case Fate::Missing:
      model = fuzz::modelPortList(nullptr);
      break;
    case Fate::OpenFails:
      model = fuzz::modelUnreadableFile();
      break;
  }
  check(table.count == model.bases.size(), "count differs from the model");
  for (PortIndex i = 1; i <= table.count; ++i) {
    check(table.ports[i].base == model.bases[i - 1], "base differs from the model");
  }
  check(observer.heard.size() == skipped.size(), "skipped lines differ from the model");
  for (size_t k = 0; k < skipped.size(); ++k) {
    const zeltra::test::HeardLine& heard = observer.heard[k];
    check(heard.number == skipped[k].number && heard.shown == skipped[k].shown &&
              heard.cut == skipped[k].cut,
          "a skipped line differs from the model");
  }
  const std::string fullLine = "Maximum number of ports 16\r\n";
  check(console.output == (fullMessage ? fullLine : std::string()),
        "full-list message differs from the model");
  const std::string defaults = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";
  check(file.written == (model.rewritten ? defaults : std::string()),
        "file rewritten differently from the model");
  return 0;
}
