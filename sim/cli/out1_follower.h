// OUT1 is a pin of the UART that PC serial cards leave unconnected, so the
// simulated card reports no wire for it. The timing diagram shows it all the
// same, followed from the chip: after each write to a port's MCR, the pin as
// the chip now drives it (LOOP holds it inactive).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/bus/signal_recorder.h"
#include "sim/machine/machine.h"
#include "sim/trace/timing_svg.h"

namespace zeltra::sim::cli {

class Out1Follower final : public SignalRecorder {
 public:
  // Reports OUT1 to `svg`, which must outlive the follower.
  explicit Out1Follower(TimingSvg& svg) : svg_(svg) {}

  // A serial port to follow: its index in the machine's description and
  // its name in the traces.
  struct Port {
    size_t index;
    std::string name;
  };

  // Starts following `ports` from the levels they have now.
  void attach(Machine& machine, const std::vector<Port>& ports);

  // The wires the devices report are not its business.
  SignalId declare(const std::string&, const std::string&, bool) override { return 0; }
  void change(SignalId, Time, bool) override {}

  // Sees every port access, before a write takes effect and after a read.
  void portAccess(Time at, bool isWrite, uint16_t port, uint8_t value) override;

  // Takes in the last write's effect; call once the run has ended.
  void finish() { settle(); }

 private:
  struct Followed {
    size_t index;
    uint16_t mcrPort;
    SignalId signal;
    bool level;
  };

  bool pinLevel(size_t index) const;
  void settle();

  TimingSvg& svg_;
  Machine* machine_ = nullptr;
  std::vector<Followed> followed_;
  std::optional<std::pair<size_t, Time>> pending_;  // a port's MCR written at a time
};

}  // namespace zeltra::sim::cli
