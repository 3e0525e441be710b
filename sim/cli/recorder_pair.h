// Hands every wire change and port access to two recorders, so one run can
// write the text trace and the waveform file together.
#pragma once

#include <vector>

#include "signal_recorder.h"

namespace zeltra::sim::cli {

class RecorderPair final : public SignalRecorder {
 public:
  RecorderPair(SignalRecorder& first, SignalRecorder& second) : first_(first), second_(second) {}

  SignalId declare(const std::string& scope, const std::string& name, bool initial) override;
  void change(SignalId signal, Time at, bool level) override;
  void portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) override;

 private:
  struct Ids {
    SignalId first;
    SignalId second;
  };

  SignalRecorder& first_;
  SignalRecorder& second_;
  std::vector<Ids> ids_;  // indexed by the id this pair handed out
};

}  // namespace zeltra::sim::cli
