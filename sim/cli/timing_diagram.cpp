#include "sim/cli/timing_diagram.h"

#include <algorithm>
#include <cstdio>

#include "sim/trace/time_axis.h"

namespace zeltra::sim::cli {

namespace {

static_assert(std::size(kPhaseNamings) == static_cast<size_t>(RunPhase::Report) + 1);

// Index in the description of a port named as the traces name it, or none.
std::optional<size_t> portIndex(const std::string& name, const MachineDescription& machine) {
  for (size_t i = 0; i < machine.serialPorts.size(); ++i) {
    if (serialPortName(i) == name)
      return i;
  }
  return std::nullopt;
}

}  // namespace

bool TimingDiagram::open(const CliOptions& options, const MachineDescription& machine,
                         std::string& error) {
  description_ = &machine;
  window_ = options.svgWindow;
  std::vector<std::string> named = options.svgPorts;
  std::vector<std::string> phasePorts = portsNamed(window_);
  named.insert(named.end(), phasePorts.begin(), phasePorts.end());
  size_t count = machine.serialPorts.size();
  for (const std::string& name : named) {
    if (portIndex(name, machine))
      continue;
    error = "--svg: the machine has no " + name +
            (count == 0 ? " (it has no serial ports)"
                        : " (it has " + serialPortName(0) +
                              (count > 1 ? " to " + serialPortName(count - 1) : "") + ")");
    return false;
  }

  if (options.svgPorts.empty()) {
    for (size_t i = 0; i < count; ++i)
      shown_.push_back(i);
  }
  for (const std::string& name : options.svgPorts) {
    size_t index = *portIndex(name, machine);
    if (std::find(shown_.begin(), shown_.end(), index) == shown_.end())
      shown_.push_back(index);
  }
  std::vector<std::string> scopes;
  std::vector<uint8_t> lines;
  for (size_t index : shown_) {
    scopes.push_back(serialPortName(index));
    uint8_t irq = busLineOfJumper(machine.serialPorts[index].irq);
    if (irq != 0 && irq < kIrqLines && std::find(lines.begin(), lines.end(), irq) == lines.end())
      lines.push_back(irq);
  }
  std::sort(lines.begin(), lines.end());

  path_ = options.svgFile;
  file_.open(path_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    error = "cannot create the timing diagram " + path_;
    return false;
  }
  svg_.emplace(scopes, lines);
  out1_.emplace(*svg_);
  return true;
}

void TimingDiagram::attach(Machine& machine) {
  machine_ = &machine;
  std::vector<Out1Follower::Port> ports;
  for (size_t index : shown_)
    ports.push_back({index, serialPortName(index)});
  out1_->attach(machine, ports);
}

std::string TimingDiagram::portAt(uint16_t base) const {
  for (size_t i = 0; i < description_->serialPorts.size(); ++i) {
    if (description_->serialPorts[i].base == base)
      return serialPortName(i);
  }
  char text[16];
  std::snprintf(text, sizeof text, "port %04X", base);
  return text;
}

void TimingDiagram::phaseBegins(RunPhase phase, uint16_t base) {
  const PhaseNaming& naming = kPhaseNamings[static_cast<size_t>(phase)];
  std::string port = naming.perPort ? portAt(base) : "";
  svg_->beginPhase({machine_->now(), naming.name + port, port + naming.label, port});
}

bool TimingDiagram::finish(Time end, std::vector<std::string>& messages) {
  if (finished_ || !svg_)
    return true;
  finished_ = true;
  out1_->finish();
  std::string problem;
  TimingSvg::Span span = resolveWindow(window_, *svg_, end, problem);
  std::string shownPorts;
  for (size_t index : shown_)
    shownPorts += (shownPorts.empty() ? "" : ", ") + serialPortName(index);
  TimingSvg::Heading heading;
  heading.title = "zeltra-sim on " + description_->name +
                  (shownPorts.empty() ? std::string() : ": " + shownPorts);
  if (end == 0) {
    heading.subtitle =
        "the run ended before it touched a port: the levels as the machine was built";
  } else {
    heading.subtitle = (problem.empty() ? describeWindow(window_) : std::string("the whole run")) +
                       ", " + formatMoment(span.from) + " to " + formatMoment(span.to) +
                       " of virtual time since power-on; long quiet stretches are cut, each "
                       "break says how long it was";
  }
  svg_->write(file_, heading, span, end);
  file_.close();
  if (!problem.empty())
    messages.push_back("--svg: " + problem + "; " + path_ + " shows the whole run");
  if (!file_) {
    messages.push_back("writing the timing diagram " + path_ + " failed: the file is incomplete");
    return false;
  }
  return true;
}

}  // namespace zeltra::sim::cli
