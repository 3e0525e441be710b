// Feeds any bytes to the port-list reader as the content of TALVIREN.CFG,
// served in chunks of a size the input chooses, and holds the result against
// the plain model of the rules.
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

// The file's bytes live in a buffer of exactly their size, so a read past
// them is caught by AddressSanitizer; whatever of the caller's buffer a read
// does not fill is scribbled over, so a reader that uses stale bytes goes wrong.
struct MemoryFile : PortListFile {
  std::vector<uint8_t> data;
  size_t position = 0;
  uint16_t chunk = 1;
  bool failClose = false;
  bool open = false;
  bool writing = false;
  std::string written;

  bool openForReading() override {
    open = true;
    position = 0;
    return true;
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
    bool failing = failClose && !writing;
    open = writing = false;
    return !failing;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0)
    return 0;
  MemoryFile file;
  file.chunk = static_cast<uint16_t>((input[0] & 0x7F) + 1);
  file.failClose = (input[0] & 0x80) != 0;
  file.data.assign(input + 1, input + size);
  // Output to a file, so it is collected in pieces; no console break ever.
  zeltra::test::FakeConsole console;
  console.characterDevice = false;
  zeltra::test::FakeRunControl control;
  ReportWriter out(console, control);
  PortTable table = {};

  loadPortList(table, file, out);
  out.flush();

  check(table.count >= 1 && table.count <= kMaxPorts, "count out of 1..16");
  for (PortIndex i = 1; i <= table.count; ++i) {
    check(table.ports[i].base != 0, "a zero base");
    for (PortIndex j = 1; j < i; ++j)
      check(table.ports[i].base != table.ports[j].base, "a repeat");
  }

  // The full-list line comes while reading; a close error afterwards gives
  // the defaults for the run and leaves the file as it was.
  std::string content(file.data.begin(), file.data.end());
  fuzz::PortListModel read = fuzz::modelPortList(&content);
  fuzz::PortListModel model = read;
  if (file.failClose) {
    model.bases = fuzz::modelPortList(nullptr).bases;
    model.rewritten = false;
  }
  check(table.count == model.bases.size(), "count differs from the model");
  for (PortIndex i = 1; i <= table.count; ++i) {
    check(table.ports[i].base == model.bases[i - 1], "base differs from the model");
  }
  const std::string fullLine = "Maximum number of ports 16\r\n";
  check(console.output == (read.fullMessage ? fullLine : std::string()),
        "full-list message differs from the model");
  const std::string defaults = "03F8\r\n02F8\r\n03E8\r\n02E8\r\n";
  check(file.written == (model.rewritten ? defaults : std::string()),
        "file rewritten differently from the model");
  return 0;
}
