// Where devices report their wires and where the bus reports port accesses,
// for the text trace and the waveform file. A machine without tracing has
// no recorder, and devices skip the calls.
#pragma once

#include <cstdint>
#include <string>

#include "sim/bus/scheduler.h"

namespace zeltra::sim {

class SignalRecorder {
 public:
  using SignalId = uint32_t;

  virtual ~SignalRecorder() = default;

  // Declares a one-bit signal, e.g. scope "COM1", name "DTR"; called while
  // the machine is built, before time starts.
  virtual SignalId declare(const std::string& scope, const std::string& name, bool initial) = 0;

  // The signal changed to `level` at virtual time `at`.
  virtual void change(SignalId signal, Time at, bool level) = 0;

  // One port access at virtual time `at`.
  virtual void portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) = 0;
};

}  // namespace zeltra::sim
