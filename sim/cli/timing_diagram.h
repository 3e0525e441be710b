// The timing diagram of one run (--svg): the picture's recorder, the phases
// as the diagnostic reports them, OUT1 followed from the UARTs, and the file
// written when the run has ended.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/run_observer.h"
#include "sim/cli/cli_options.h"
#include "sim/cli/out1_follower.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_description.h"
#include "sim/trace/timing_svg.h"

namespace zeltra::sim::cli {

class TimingDiagram final : public RunObserver {
 public:
  // Checks the ports and phases `options` name against `machine` and creates
  // the file; false with a message in `error` when either fails.
  bool open(const CliOptions& options, const MachineDescription& machine, std::string& error);

  // The recorders the machine reports to, before it is built: the picture
  // and the OUT1 follower.
  SignalRecorder& picture() { return *svg_; }
  SignalRecorder& out1() { return *out1_; }

  // Starts taking the time of phases and following OUT1 on the built machine.
  void attach(Machine& machine);

  void phaseBegins(RunPhase phase, uint16_t base) override;

  // Writes the picture of a run that ended at `end` and closes the file;
  // false, with a message in `messages`, when the file could not be written
  // in full. A chosen stretch that is not in the run adds a message too, and
  // the whole run is drawn.
  bool finish(Time end, std::vector<std::string>& messages);

 private:
  std::string portAt(uint16_t base) const;

  std::string path_;
  std::ofstream file_;
  const MachineDescription* description_ = nullptr;
  Machine* machine_ = nullptr;
  SvgWindow window_;
  std::vector<size_t> shown_;  // serial ports in the picture, as indices in the description
  std::optional<TimingSvg> svg_;
  std::optional<Out1Follower> out1_;
  bool finished_ = false;
};

}  // namespace zeltra::sim::cli
