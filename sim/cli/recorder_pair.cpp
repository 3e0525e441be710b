#include "recorder_pair.h"

namespace zeltra::sim::cli {

SignalRecorder::SignalId RecorderPair::declare(const std::string& scope, const std::string& name,
                                               bool initial) {
  ids_.push_back({first_.declare(scope, name, initial), second_.declare(scope, name, initial)});
  return static_cast<SignalId>(ids_.size() - 1);
}

void RecorderPair::change(SignalId signal, Time at, bool level) {
  const Ids& ids = ids_.at(signal);
  first_.change(ids.first, at, level);
  second_.change(ids.second, at, level);
}

void RecorderPair::portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) {
  first_.portAccess(at, isWrite, port, value);
  second_.portAccess(at, isWrite, port, value);
}

}  // namespace zeltra::sim::cli
