// A text trace for a person: one line per port access and per wire change,
// each with its virtual time in microseconds.
//
//       12.000 us  in  03FD -> 60
//       13.000 us  out 03F8 <- 55
//       13.000 us  COM1.TXD = 0
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sim/bus/signal_recorder.h"

namespace zeltra::sim {

class TextTrace : public SignalRecorder {
 public:
  // Writes to `out`, which must outlive the trace.
  explicit TextTrace(std::ostream& out) : out_(out) {}

  SignalId declare(const std::string& scope, const std::string& name, bool initial) override;
  void change(SignalId signal, Time at, bool level) override;
  void portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) override;

 private:
  std::ostream& out_;
  std::vector<std::string> names_;
};

}  // namespace zeltra::sim
