#include "sim/trace/trace_fanout.h"

namespace zeltra::sim {

SignalRecorder::SignalId FanoutRecorder::declare(const std::string& scope, const std::string& name,
                                                 bool initial) {
  std::vector<SignalId> ids;
  ids.reserve(recorders_.size());
  for (SignalRecorder* recorder : recorders_)
    ids.push_back(recorder->declare(scope, name, initial));
  ids_.push_back(std::move(ids));
  return static_cast<SignalId>(ids_.size() - 1);
}

void FanoutRecorder::change(SignalId signal, Time at, bool level) {
  if (signal >= ids_.size())
    return;
  const std::vector<SignalId>& ids = ids_[signal];
  for (size_t i = 0; i < ids.size(); ++i)
    recorders_[i]->change(ids[i], at, level);
}

void FanoutRecorder::portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) {
  for (SignalRecorder* recorder : recorders_)
    recorder->portAccess(at, isWrite, port, value);
}

}  // namespace zeltra::sim
