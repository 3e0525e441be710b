#include "sim/trace/timing_svg.h"

#include <algorithm>

#include "sim/trace/time_axis.h"
#include "sim/trace/timing_picture.h"

namespace zeltra::sim {

namespace {

constexpr SignalRecorder::SignalId kLeftOut = 0xFFFFFFFF;

constexpr const char* kOutputColour = "#1f5fa8";     // driven by the UART
constexpr const char* kInputColour = "#23864b";      // seen by the UART
constexpr const char* kInterruptColour = "#b3342a";  // INTR and the IRQ lines
constexpr const char* kPhaseColours[] = {"#d9e7f7", "#dcefd8", "#f5ead0", "#f3dbe7",
                                         "#e2def4", "#f2e1cf", "#e4e8ec"};
constexpr const char* kStepColours[] = {"#ebc7da", "#f7e6ef"};

struct Wire {
  const char* name;
  const char* colour;
};

// A port's wires, each output next to the inputs a loopback plug ties it to.
constexpr Wire kWires[] = {
    {"TXD", kOutputColour},  {"RXD", kInputColour},      {"DTR", kOutputColour},
    {"DSR", kInputColour},   {"DCD", kInputColour},      {"RI", kInputColour},
    {"RTS", kOutputColour},  {"CTS", kInputColour},      {"OUT1", kOutputColour},
    {"OUT2", kOutputColour}, {"INTR", kInterruptColour},
};

std::string irqName(uint8_t line) {
  return "IRQ" + std::to_string(line);
}

}  // namespace

TimingSvg::TimingSvg(std::vector<std::string> ports, std::vector<uint8_t> irqLines)
    : ports_(std::move(ports)), irqLines_(std::move(irqLines)) {}

bool TimingSvg::shown(const std::string& scope, const std::string& name) const {
  if (scope == "irq") {
    return std::any_of(irqLines_.begin(), irqLines_.end(),
                       [&](uint8_t line) { return name == irqName(line); });
  }
  if (std::find(ports_.begin(), ports_.end(), scope) == ports_.end())
    return false;
  return std::any_of(std::begin(kWires), std::end(kWires),
                     [&](const Wire& wire) { return name == wire.name; });
}

SignalRecorder::SignalId TimingSvg::declare(const std::string& scope, const std::string& name,
                                            bool initial) {
  if (!shown(scope, name))
    return kLeftOut;
  signals_.push_back({scope, name, initial, {}});
  return static_cast<SignalId>(signals_.size() - 1);
}

void TimingSvg::change(SignalId signal, Time at, bool level) {
  if (signal >= signals_.size())
    return;
  Signal& s = signals_[signal];
  bool current = s.changes.empty() ? s.initial : s.changes.back().second;
  if (current != level)
    s.changes.push_back({at, level});
}

void TimingSvg::beginPhase(Phase phase) {
  phases_.push_back(std::move(phase));
}

Time TimingSvg::phaseEnd(size_t index, Time end) const {
  for (size_t next = index + 1; next < phases_.size(); ++next) {
    if (!phases_[index].port.empty() || phases_[next].port.empty())
      return phases_[next].at;
  }
  return end;
}

std::optional<TimingSvg::Span> TimingSvg::span(const std::string& name, Time end) const {
  std::optional<Span> found;
  for (size_t i = 0; i < phases_.size(); ++i) {
    if (phases_[i].name != name)
      continue;
    if (!found)
      found = Span{phases_[i].at, phaseEnd(i, end)};
    else
      found->to = phaseEnd(i, end);
  }
  return found;
}

void TimingSvg::write(std::ostream& out, const Heading& heading, Span window, Time end) const {
  PictureContent picture;
  picture.title = heading.title;
  picture.subtitle = heading.subtitle;
  picture.from = window.from;
  // A run that ended before its first port access still shows its levels.
  picture.to = std::max(window.to, window.from + 1);

  // A group per port, each wire in the order of kWires, then the IRQ lines.
  auto find = [&](const std::string& scope, const std::string& name) -> const Signal* {
    for (const Signal& s : signals_) {
      if (s.scope == scope && s.name == name)
        return &s;
    }
    return nullptr;
  };
  auto row = [](const Signal& s, const char* colour) {
    return PictureRow{s.scope + "." + s.name, s.name, colour, s.initial, &s.changes};
  };
  for (const std::string& port : ports_) {
    PictureGroup group{port, {}};
    for (const Wire& wire : kWires) {
      if (const Signal* s = find(port, wire.name))
        group.rows.push_back(row(*s, wire.colour));
    }
    if (!group.rows.empty())
      picture.groups.push_back(std::move(group));
  }
  PictureGroup irqs{"IRQ lines", {}};
  for (uint8_t line : irqLines_) {
    if (const Signal* s = find("irq", irqName(line)))
      irqs.rows.push_back(row(*s, kInterruptColour));
  }
  if (!irqs.rows.empty())
    picture.groups.push_back(std::move(irqs));

  // Whole phases on the strip's upper line, shaded behind the rows; a
  // port's steps on the lower line. A phase that took no time is a moment.
  size_t wholePhases = 0;
  size_t steps = 0;
  for (size_t i = 0; i < phases_.size(); ++i) {
    const Phase& phase = phases_[i];
    bool perPort = !phase.port.empty();
    if (perPort && std::find(ports_.begin(), ports_.end(), phase.port) == ports_.end())
      continue;  // a port the picture leaves out
    const char* colour = perPort ? kStepColours[steps++ % std::size(kStepColours)]
                                 : kPhaseColours[wholePhases++ % std::size(kPhaseColours)];
    Time phaseTo = phaseEnd(i, end);
    Time from = std::max(phase.at, window.from);
    Time to = std::min(phaseTo, window.to);
    bool moment = phase.at == phaseTo && phase.at > window.from && phase.at < window.to;
    if (to <= from && !moment)
      continue;
    picture.bands.push_back(
        {from, to, perPort ? 1 : 0, colour, !perPort,
         moment ? std::vector<std::string>{phase.label + " (no time)", phase.name + " (no time)"}
                : std::vector<std::string>{phase.label, phase.name},
         phase.label + ": " + formatStretch(phase.at, phaseTo)});
  }

  picture.colours = {{kOutputColour, "driven by the UART"},
                     {kInputColour, "seen by the UART"},
                     {kInterruptColour, "interrupt request"}};
  picture.note =
      "high: asserted; TXD and RXD high: mark (idle); an IRQ line high: requesting "
      "or floating";
  drawTimingPicture(out, picture);
}

}  // namespace zeltra::sim
