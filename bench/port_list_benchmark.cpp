// How fast the port-list step reads TALVIREN.CFG through the POSIX file
// layer: a file of one endless line, which is read to its end (a line is
// judged whole, and only its first bytes are kept to name it by), the worst
// a file can be.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_host.h"
#include "platform/posix/posix_port_list_file.h"
#include "portlist/port_list.h"
#include "report/report_writer.h"

namespace zeltra {
namespace {

namespace fs = std::filesystem;

// A directory holding a TALVIREN.CFG of `bytes` digits and no line end.
class LongListDirectory {
 public:
  explicit LongListDirectory(size_t bytes) {
    std::string pattern = (fs::temp_directory_path() / "zeltra-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
    std::ofstream file(path_ / posix::kPortListFileName, std::ios::binary);
    const std::string block(1 << 16, '7');
    for (size_t written = 0; written < bytes; written += block.size())
      file.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  ~LongListDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  LongListDirectory(const LongListDirectory&) = delete;
  LongListDirectory& operator=(const LongListDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_PortListOneLongLine(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  LongListDirectory directory(bytes);
  test::FakeConsole console;
  test::FakeRunControl control;
  for (auto _ : state) {
    posix::PosixPortListFile file(directory.path().c_str());
    ReportWriter out(console, control);
    PortTable table = {};
    loadPortList(table, file, out);
    benchmark::DoNotOptimize(table.count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PortListOneLongLine)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeltra

BENCHMARK_MAIN();
