// The trace files of one run: the text trace, the waveform file and the
// timing diagram, any of them or none, seen by the machine as one recorder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/run_observer.h"
#include "sim/bus/signal_recorder.h"
#include "sim/cli/cli_options.h"
#include "sim/machine/machine.h"

namespace zeltra::sim::cli {

class TraceOutputs {
 public:
  // No files yet; open() creates them.
  TraceOutputs();
  ~TraceOutputs();

  // Creates the files `options` ask for (an empty path asks for none); false
  // with a message in `error` when one cannot be created or the timing
  // diagram names what `machine` lacks.
  bool open(const CliOptions& options, const MachineDescription& machine, std::string& error);

  // What the machine reports to; null when no file was asked for.
  SignalRecorder* recorder();

  // Hands the built machine to the timing diagram, which takes its time.
  void attach(Machine& machine);

  // What the diagnostic tells when each phase begins; null without a diagram.
  RunObserver* runObserver();

  // Ends the files of a run that ended at `end` and closes them; false when
  // one could not be written in full. `messages` gets a line for each such
  // file, and for a diagram stretch that was not in the run.
  bool finish(Time end, std::vector<std::string>& messages);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zeltra::sim::cli
