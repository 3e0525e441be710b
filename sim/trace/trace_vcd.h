// A waveform file in Value Change Dump format (IEEE 1364), readable in
// GTKWave: every one-bit signal the devices declare, grouped by scope
// (COM1, irq, cpu, timer), timed in nanoseconds of virtual time. Port
// accesses are not waveforms and are left to the text trace.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sim/bus/signal_recorder.h"

namespace zeltra::sim {

class VcdTrace : public SignalRecorder {
 public:
  // Writes to `out`, which must outlive the trace. The header goes out with
  // the first port access (or at finish()), so every signal declared while
  // the machine is built is in it, even when wires moved meanwhile; a
  // signal declared later is not recorded.
  explicit VcdTrace(std::ostream& out) : out_(out) {}
  ~VcdTrace() override;

  SignalId declare(const std::string& scope, const std::string& name, bool initial) override;
  void change(SignalId signal, Time at, bool level) override;
  void portAccess(Time, bool, uint16_t, uint8_t) override {
    if (!headerWritten_)
      writeHeader();
  }

  // Writes the header if nothing has yet, and flushes.
  void finish();
  // The same, and marks virtual time `end` so a viewer shows the run to its end.
  void finish(Time end);

 private:
  struct Signal {
    std::string scope;
    std::string name;
    std::string code;  // the short identifier VCD uses in value changes
    bool level;
  };

  struct Change {
    SignalId signal;
    Time at;
    bool level;
  };

  void writeHeader();
  void writeChange(SignalId signal, Time at, bool level);

  std::ostream& out_;
  std::vector<Signal> signals_;
  std::vector<Change> early_;  // changes before the header, replayed after it
  bool headerWritten_ = false;
  Time lastTime_ = 0;
  bool anyTime_ = false;
};

}  // namespace zeltra::sim
