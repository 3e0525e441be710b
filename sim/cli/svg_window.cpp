#include "sim/cli/svg_window.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "sim/trace/time_axis.h"

namespace zeltra::sim::cli {

namespace {

constexpr const char* kLoopbackOfPort = "loopback:";
constexpr const char* kRange = "..";

std::string lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One phase name in the form a picture's phases carry, or empty.
std::string phaseName(const std::string& text) {
  std::string name = lower(text);
  for (const PhaseNaming& known : kPhaseNamings) {
    if (!known.perPort && name == known.name)
      return name;
  }
  if (name.rfind(kLoopbackOfPort, 0) == 0) {
    std::string port = portName(text.substr(std::char_traits<char>::length(kLoopbackOfPort)));
    if (!port.empty())
      return kLoopbackOfPort + port;
  }
  return {};
}

// "7.5ms" as nanoseconds; false when it is not a time.
bool parseTime(const std::string& text, Time& value) {
  struct Unit {
    const char* name;
    Time size;
  };
  static constexpr Unit kUnits[] = {{"ns", 1},
                                    {"us", kMicrosecond},
                                    {"\u00B5s", kMicrosecond},
                                    {"ms", kMillisecond},
                                    {"s", kSecond}};
  size_t digits = text.find_first_not_of("0123456789.");
  if (digits == 0 || digits == std::string::npos)
    return false;
  std::string number = text.substr(0, digits);
  std::string unitName = lower(text.substr(digits));
  const Unit* unit = nullptr;
  for (const Unit& u : kUnits) {
    if (unitName == lower(u.name))
      unit = &u;
  }
  size_t point = number.find('.');
  std::string whole = number.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
  if (unit == nullptr || whole.empty() || fraction.find('.') != std::string::npos ||
      (point != std::string::npos && fraction.empty()) || whole.size() > 12) {
    return false;
  }
  Time count = std::stoull(whole);
  if (count > std::numeric_limits<Time>::max() / unit->size / 2)
    return false;
  value = count * unit->size;
  Time place = unit->size;
  for (char digit : fraction) {
    if (place % 10 != 0)
      return false;  // finer than a nanosecond
    place /= 10;
    value += static_cast<Time>(digit - '0') * place;
  }
  return true;
}

}  // namespace

std::string portName(const std::string& text) {
  std::string name = lower(text);
  if (name.size() < 4 || name.size() > 6 || name.rfind("com", 0) != 0 || name[3] == '0' ||
      name.find_first_not_of("0123456789", 3) != std::string::npos) {
    return {};
  }
  return "COM" + name.substr(3);
}

std::string parseSvgPorts(const std::string& text, std::vector<std::string>& ports) {
  ports.clear();
  if (text.empty())
    return {};
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma - start);
    std::string name = portName(part);
    if (name.empty())
      return "a port is named COM and its place in the machine, e.g. COM1, not " + part;
    ports.push_back(name);
    if (comma == std::string::npos)
      return {};
    start = comma + 1;
  }
}

std::string parseSvgPhases(const std::string& text, SvgWindow& window) {
  if (text.empty())
    return {};
  size_t range = text.find(kRange);
  std::string first = text.substr(0, range);
  std::string last = range == std::string::npos ? first : text.substr(range + 2);
  window.firstPhase = phaseName(first);
  window.lastPhase = phaseName(last);
  if (!window.firstPhase.empty() && !window.lastPhase.empty())
    return {};
  std::string known;
  for (const PhaseNaming& phase : kPhaseNamings)
    known += phase.perPort ? "" : std::string(phase.name) + ", ";
  return "PHASE must be one of " + known + "loopback:COMn, or FIRST..LAST of them, not " + text;
}

std::string parseSvgTime(const std::string& text, SvgWindow& window) {
  if (text.empty())
    return {};
  std::string problem =
      "TIME must be FROM..TO with a unit (ns, us, ms, s) on each, e.g. 2ms..7.5ms, not " + text;
  size_t range = text.find(kRange);
  if (range == std::string::npos)
    return problem;
  std::string first = text.substr(0, range);
  std::string last = text.substr(range + 2);
  Time value = 0;
  window.from.reset();
  window.to.reset();
  if (!first.empty()) {
    if (!parseTime(first, value))
      return problem;
    window.from = value;
  }
  if (!last.empty()) {
    if (!parseTime(last, value))
      return problem;
    window.to = value;
  }
  if (window.from && window.to && *window.from >= *window.to)
    return "TIME must end after it begins, not " + text;
  return {};
}

std::vector<std::string> portsNamed(const SvgWindow& window) {
  std::vector<std::string> ports;
  for (const std::string& phase : {window.firstPhase, window.lastPhase}) {
    if (phase.rfind(kLoopbackOfPort, 0) == 0)
      ports.push_back(phase.substr(std::char_traits<char>::length(kLoopbackOfPort)));
  }
  return ports;
}

TimingSvg::Span resolveWindow(const SvgWindow& window, const TimingSvg& svg, Time end,
                              std::string& error) {
  TimingSvg::Span whole{0, end};
  if (!window.firstPhase.empty()) {
    std::optional<TimingSvg::Span> first = svg.span(window.firstPhase, end);
    std::optional<TimingSvg::Span> last = svg.span(window.lastPhase, end);
    const std::string& missing = !first ? window.firstPhase : window.lastPhase;
    if (!first || !last) {
      error = "the phase " + missing + " did not take place in this run";
    } else if (last->to < first->from) {
      error = "the phase " + window.lastPhase + " ends before " + window.firstPhase + " begins";
    } else {
      return {first->from, last->to};
    }
    return whole;
  }
  if (!window.from && !window.to)
    return whole;
  Time from = window.from.value_or(0);
  Time to = std::min(window.to.value_or(end), end);
  if (from >= to) {
    error = "the run ended at " + formatMoment(end) + ", before the chosen time";
    return whole;
  }
  return {from, to};
}

std::string describeWindow(const SvgWindow& window) {
  if (!window.firstPhase.empty()) {
    if (window.firstPhase == window.lastPhase)
      return "phase " + window.firstPhase;
    return "phases " + window.firstPhase + " to " + window.lastPhase;
  }
  if (!window.from && !window.to)
    return "the whole run";
  return (window.from ? formatMoment(*window.from) : "start") + " to " +
         (window.to ? formatMoment(*window.to) : "end");
}

}  // namespace zeltra::sim::cli
