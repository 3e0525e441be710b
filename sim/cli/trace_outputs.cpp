#include "sim/cli/trace_outputs.h"

#include <fstream>
#include <optional>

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

bool TraceOutputs::open(const std::string& textPath, const std::string& vcdPath,
                        std::string& error) {
  impl_->textPath = textPath;
  impl_->vcdPath = vcdPath;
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
  return true;
}

SignalRecorder* TraceOutputs::recorder() {
  return impl_->any ? &impl_->fanout : nullptr;
}

bool TraceOutputs::finish(std::string& error) {
  if (impl_->vcd)
    impl_->vcd->finish();
  bool ok = true;
  auto close = [&](std::ofstream& file, const std::string& path) {
    if (!file.is_open())
      return;
    file.close();
    if (!file) {
      error = "writing the trace file " + path + " failed";
      ok = false;
    }
  };
  close(impl_->textFile, impl_->textPath);
  close(impl_->vcdFile, impl_->vcdPath);
  return ok;
}

}  // namespace zeltra::sim::cli
