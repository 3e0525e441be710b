// A timing diagram of a run as an SVG 1.1 picture, for a person: the chosen
// serial ports' TXD and RXD, modem lines, OUT1, OUT2 and INTR, and their IRQ
// lines, against virtual time, under bands that mark the phases of the run.
// Long quiet stretches are cut down to breaks (time_axis.h). Two runs of one
// description give the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/bus/signal_recorder.h"

namespace zeltra::sim {

class TimingSvg : public SignalRecorder {
 public:
  struct Phase {
    Time at;            // when it began
    std::string name;   // how a window names it: "loopback", "loopback:COM1"
    std::string label;  // what the picture says
    std::string port;   // for one port's step inside the phase before it; else empty
  };

  struct Span {
    Time from;
    Time to;
  };

  // What goes above the picture.
  struct Heading {
    std::string title;
    std::string subtitle;
  };

  // Shows the wires of `ports` (trace scopes such as "COM1") and the IRQ
  // lines `irqLines`, in that order; every other signal is left out.
  TimingSvg(std::vector<std::string> ports, std::vector<uint8_t> irqLines);

  SignalId declare(const std::string& scope, const std::string& name, bool initial) override;
  void change(SignalId signal, Time at, bool level) override;
  void portAccess(Time, bool, uint16_t, uint8_t) override {}

  // A phase begins; phases are marked in time order.
  void beginPhase(Phase phase);

  // From the first beginning of the phase `name` to the end of its last
  // part, for a run that ended at `end`; nothing when it never began. A
  // phase ends where the next one begins; a port's step also where the
  // next port's begins.
  std::optional<Span> span(const std::string& name, Time end) const;

  // Writes the picture of `window` of a run that ended at `end`.
  void write(std::ostream& out, const Heading& heading, Span window, Time end) const;

 private:
  struct Signal {
    std::string scope;
    std::string name;
    bool initial;
    std::vector<std::pair<Time, bool>> changes;
  };

  bool shown(const std::string& scope, const std::string& name) const;
  Time phaseEnd(size_t index, Time end) const;

  std::vector<std::string> ports_;
  std::vector<uint8_t> irqLines_;
  std::vector<Signal> signals_;
  std::vector<Phase> phases_;
};

}  // namespace zeltra::sim
