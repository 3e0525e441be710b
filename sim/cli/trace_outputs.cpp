#include "sim/cli/trace_outputs.h"

#include <fstream>
#include <optional>

#include "sim/cli/timing_diagram.h"
#include "sim/trace/trace_fanout.h"
#include "sim/trace/trace_text.h"
#include "sim/trace/trace_vcd.h"

namespace zeltra::sim::cli {

struct TraceOutputs::Impl {
  std::string textPath;
  std::string vcdPath;
  std::ofstream textFile;
  std::ofstream vcdFile;
  std::optional<TextTrace> text;
  std::optional<VcdTrace> vcd;
  std::optional<TimingDiagram> diagram;
  FanoutRecorder fanout;
  bool any = false;
};

namespace {

bool create(std::ofstream& file, const std::string& path, std::string& error) {
  file.open(path, std::ios::binary | std::ios::trunc);
  if (!file)
    error = "cannot create the trace file " + path;
  return bool(file);
}

}  // namespace

TraceOutputs::TraceOutputs() : impl_(new Impl) {}
TraceOutputs::~TraceOutputs() = default;

bool TraceOutputs::open(const CliOptions& options, const MachineDescription& machine,
                        std::string& error) {
  const std::string& textPath = options.traceFile;
  const std::string& vcdPath = options.vcdFile;
  impl_->textPath = textPath;
  impl_->vcdPath = vcdPath;
  // The diagram first: it checks its ports before any file is made.
  if (!options.svgFile.empty()) {
    if (!impl_->diagram.emplace().open(options, machine, error))
      return false;
  }
  if (!textPath.empty()) {
    if (!create(impl_->textFile, textPath, error))
      return false;
    impl_->fanout.add(&impl_->text.emplace(impl_->textFile));
    impl_->any = true;
  }
  if (!vcdPath.empty()) {
    if (!create(impl_->vcdFile, vcdPath, error))
      return false;
    impl_->fanout.add(&impl_->vcd.emplace(impl_->vcdFile));
    impl_->any = true;
  }
  if (impl_->diagram) {
    impl_->fanout.add(&impl_->diagram->picture());
    impl_->fanout.add(&impl_->diagram->out1());
    impl_->any = true;
  }
  return true;
}

void TraceOutputs::attach(Machine& machine) {
  if (impl_->diagram)
    impl_->diagram->attach(machine);
}

RunObserver* TraceOutputs::runObserver() {
  return impl_->diagram ? &*impl_->diagram : nullptr;
}

SignalRecorder* TraceOutputs::recorder() {
  return impl_->any ? &impl_->fanout : nullptr;
}

bool TraceOutputs::finish(Time end, std::vector<std::string>& messages) {
  if (impl_->vcd)
    impl_->vcd->finish();
  bool written = true;
  auto close = [&](std::ofstream& file, const std::string& path, const char* kind) {
    if (!file.is_open())
      return;
    file.close();
    if (!file) {
      messages.push_back("writing the " + std::string(kind) + " " + path +
                         " failed: the file is incomplete");
      written = false;
    }
  };
  close(impl_->textFile, impl_->textPath, "text trace");
  close(impl_->vcdFile, impl_->vcdPath, "waveform (VCD)");
  if (impl_->diagram && !impl_->diagram->finish(end, messages))
    written = false;
  return written;
}

}  // namespace zeltra::sim::cli
