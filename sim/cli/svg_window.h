// Which stretch of a run the timing diagram shows: the whole run, a range of
// phases (--svg-phases irq-fifo..loopback, --svg-phases loopback:COM1) or a
// window of virtual time (--svg-time 2ms..7.5ms).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/bus/scheduler.h"
#include "sim/trace/timing_svg.h"

namespace zeltra::sim::cli {

struct SvgWindow {
  // By phases: from the start of `firstPhase` to the end of `lastPhase`.
  std::string firstPhase;  // empty: not chosen by phases
  std::string lastPhase;
  // By time; an end left open is the start or the end of the run.
  std::optional<Time> from;
  std::optional<Time> to;
};

// How a window and the picture name each phase, in the order of RunPhase.
// Both steps of one port's loopback test are named "loopback:" and the port
// ("loopback:COM1"), and labelled after the port ("COM1 modem lines").
struct PhaseNaming {
  const char* name;
  const char* label;
  bool perPort;
};
inline constexpr PhaseNaming kPhaseNamings[] = {
    {"presence", "presence and snapshot", false},
    {"irq-fifo", "IRQ and FIFO detection", false},
    {"shared-irq", "shared-IRQ test", false},
    {"loopback", "loopback tests", false},
    {"loopback:", " byte echo and baud sweep", true},
    {"loopback:", " modem lines", true},
    {"restore", "restore", false},
    {"pic-end", "interrupt-controller end", false},
    {"report", "report, parallel and game ports", false},
};

// Reads "PHASE" or "FIRST..LAST" into `window`; an empty text with what is
// wrong when it cannot. Port names come out in capitals ("loopback:COM1").
// Nothing to read leaves the window as it is.
std::string parseSvgPhases(const std::string& text, SvgWindow& window);

// Reads "FROM..TO" (either side may be left out) in ns, us, µs, ms or s,
// e.g. "2ms..7.5ms", into `window`; an empty text with what is wrong otherwise.
// Nothing to read leaves the window as it is.
std::string parseSvgTime(const std::string& text, SvgWindow& window);

// Reads "COM1,com3" into `ports` as traces name them ("COM1", "COM3"); an
// empty text with what is wrong when a name is not a port's. Nothing to read
// leaves `ports` empty.
std::string parseSvgPorts(const std::string& text, std::vector<std::string>& ports);

// A port as a trace names it: "COM" and its place in the machine
// description, from "com2" or "COM2"; empty when `text` is no such name.
std::string portName(const std::string& text);

// The ports `window` names ("loopback:COM3" names COM3).
std::vector<std::string> portsNamed(const SvgWindow& window);

// The stretch `window` chooses in a run that ended at `end`, given the
// phases `svg` saw. When the run has no such stretch (a port that was not
// tested, a break that ended the run early), `error` says so and the whole
// run is given.
TimingSvg::Span resolveWindow(const SvgWindow& window, const TimingSvg& svg, Time end,
                              std::string& error);

// The window in words, for the picture's subtitle: "phase loopback:COM1",
// "2 ms .. 7.5 ms", "the whole run".
std::string describeWindow(const SvgWindow& window);

}  // namespace zeltra::sim::cli
