// Stand-in until the trace writers land: port accesses as text lines.
#include <fstream>

#include "trace_outputs.h"

namespace zeltra::sim::cli {

namespace {
class TextLines final : public SignalRecorder {
 public:
  std::ofstream out;
  SignalId declare(const std::string&, const std::string&, bool) override { return 0; }
  void change(SignalId, Time, bool) override {}
  void portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) override {
    out << at << (isWrite ? " out " : " in ") << port << " " << int(value) << "\n";
  }
};
}  // namespace

struct TraceOutputs::Impl {
  TextLines text;
  bool any = false;
};

TraceOutputs::TraceOutputs() : impl_(new Impl) {}
TraceOutputs::~TraceOutputs() = default;

bool TraceOutputs::open(const std::string& textPath, const std::string&, std::string& error) {
  if (textPath.empty())
    return true;
  impl_->text.out.open(textPath);
  impl_->any = true;
  if (!impl_->text.out)
    error = "cannot create " + textPath;
  return bool(impl_->text.out);
}

SignalRecorder* TraceOutputs::recorder() {
  return impl_->any ? &impl_->text : nullptr;
}

bool TraceOutputs::finish(Time, std::string&) {
  impl_->text.out.close();
  return true;
}

}  // namespace zeltra::sim::cli
