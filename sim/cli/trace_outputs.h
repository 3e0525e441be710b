// The trace files of one run: the text trace, the waveform file, both or
// neither, seen by the machine as one recorder.
#pragma once

#include <memory>
#include <string>

#include "sim/bus/signal_recorder.h"

namespace zeltra::sim::cli {

class TraceOutputs {
 public:
  // No files yet; open() creates them.
  TraceOutputs();
  ~TraceOutputs();

  // Creates the files asked for (an empty path asks for none); false with a
  // message in `error` when one cannot be created.
  bool open(const std::string& textPath, const std::string& vcdPath, std::string& error);

  // What the machine reports to; null when no file was asked for.
  SignalRecorder* recorder();

  // Ends the files and closes them; false with a message when a write failed.
  bool finish(std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zeltra::sim::cli
