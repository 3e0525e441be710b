// Passes everything it is told on to several recorders, e.g. the text
// trace and the waveform file at once.
#pragma once

#include <vector>

#include "sim/bus/signal_recorder.h"

namespace zeltra::sim {

class FanoutRecorder : public SignalRecorder {
 public:
  // Adds a recorder (not owned); add them all before the machine is built.
  void add(SignalRecorder* recorder) { recorders_.push_back(recorder); }

  SignalId declare(const std::string& scope, const std::string& name, bool initial) override;
  void change(SignalId signal, Time at, bool level) override;
  void portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) override;

 private:
  std::vector<SignalRecorder*> recorders_;
  // For each signal declared here, the id each recorder gave it.
  std::vector<std::vector<SignalId>> ids_;
};

}  // namespace zeltra::sim
