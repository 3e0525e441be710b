#include "sim/trace/time_axis.h"

#include <algorithm>
#include <numeric>

namespace zeltra::sim {

namespace {

// A quiet stretch that would take more than this share of the width is cut,
// the longest first, as long as the breaks take at most kMostInBreaks of it
// and the scale is short of kEnoughScale: at 10 pixels a microsecond, the
// bus time, every access would be told apart and a finer scale shows
// nothing new.
constexpr double kLongestQuiet = 0.2;
constexpr double kMostInBreaks = 0.5;
constexpr double kEnoughScale = 10.0 / kMicrosecond;
constexpr double kCutWidth = TimeAxis::kBreakWidth + 2 * TimeAxis::kBreakMargin;

struct Unit {
  Time size;
  const char* name;
};

// The unit a moment or a length is best read in.
Unit unitFor(Time value) {
  if (value >= kSecond)
    return {kSecond, "s"};
  if (value >= kMillisecond)
    return {kMillisecond, "ms"};
  if (value >= kMicrosecond)
    return {kMicrosecond, "\u00B5s"};
  return {1, "ns"};
}

Time powerOfTen(int exponent) {
  Time value = 1;
  while (exponent-- > 0)
    value *= 10;
  return value;
}

// `value` in `unit` with `decimals` places, rounded half up.
std::string fixed(Time value, Time unit, int decimals) {
  Time factor = powerOfTen(decimals);
  Time scaled;
  if (factor >= unit) {
    scaled = value * (factor / unit);
  } else {
    Time per = unit / factor;
    scaled = (value + per / 2) / per;
  }
  std::string text = std::to_string(scaled / factor);
  if (decimals > 0) {
    std::string fraction = std::to_string(scaled % factor);
    text += '.' + std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return text;
}

// "3.750" as "3.75", "4.00" as "4".
void trimZeros(std::string& text) {
  if (text.find('.') == std::string::npos)
    return;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.')
    text.pop_back();
}

// Places needed to write multiples of `step` exactly in `unit`.
int decimalsFor(Time step, Time unit) {
  int decimals = 0;
  while (decimals < 9 && (step * powerOfTen(decimals)) % unit != 0)
    ++decimals;
  return decimals;
}

// The smallest of 1, 2, 5, 10, 20, 50... nanoseconds at least `spacing`
// pixels long at `scale`.
Time roundStep(double scale, double spacing) {
  for (Time decade = 1;; decade *= 10) {
    for (Time step : {decade, 2 * decade, 5 * decade}) {
      if (static_cast<double>(step) * scale >= spacing || step >= kSecond * 1000)
        return step;
    }
  }
}

}  // namespace

TimeAxis::TimeAxis(Time from, Time to, std::vector<Time> events, double width)
    : from_(from), to_(std::max(to, from + 1)) {
  events.push_back(from_);
  events.push_back(to_);
  std::erase_if(events, [&](Time at) { return at < from_ || at > to_; });
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());

  // Gap i lies between events i and i + 1; cut the longest first.
  size_t gaps = events.size() - 1;
  std::vector<size_t> longestFirst(gaps);
  std::iota(longestFirst.begin(), longestFirst.end(), 0);
  auto length = [&](size_t gap) { return events[gap + 1] - events[gap]; };
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [&](size_t a, size_t b) { return length(a) > length(b); });
  std::vector<bool> cut(gaps, false);
  Time kept = to_ - from_;
  int cuts = 0;
  scale_ = width / static_cast<double>(kept);
  for (size_t gap : longestFirst) {
    Time quiet = length(gap);
    if (static_cast<double>(quiet) * scale_ <= width * kLongestQuiet || quiet == kept ||
        (cuts + 1) * kCutWidth > width * kMostInBreaks || scale_ >= kEnoughScale) {
      break;
    }
    cut[gap] = true;
    kept -= quiet;
    ++cuts;
    scale_ = (width - cuts * kCutWidth) / static_cast<double>(kept);
  }

  // A cut stretch keeps kBreakMargin pixels of its time on each side, in
  // whole nanoseconds; the scale then makes the pieces fill the width.
  Time margin = static_cast<Time>(kBreakMargin / scale_);
  scale_ = (width - cuts * kBreakWidth) /
           static_cast<double>(kept + 2 * margin * static_cast<Time>(cuts));
  double x = 0;
  auto add = [&](Time pieceFrom, Time pieceTo, bool isCut) {
    double next = isCut ? x + kBreakWidth : x + static_cast<double>(pieceTo - pieceFrom) * scale_;
    if (!isCut && !pieces_.empty() && !pieces_.back().cut) {
      pieces_.back().to = pieceTo;
      pieces_.back().x1 = next;
    } else {
      pieces_.push_back({pieceFrom, pieceTo, x, next, isCut});
    }
    x = next;
  };
  for (size_t gap = 0; gap < gaps; ++gap) {
    if (!cut[gap]) {
      add(events[gap], events[gap + 1], false);
      continue;
    }
    add(events[gap], events[gap] + margin, false);
    add(events[gap] + margin, events[gap + 1] - margin, true);
    add(events[gap + 1] - margin, events[gap + 1], false);
  }
}

double TimeAxis::x(Time at) const {
  at = std::clamp(at, from_, to_);
  auto piece = std::lower_bound(pieces_.begin(), pieces_.end(), at,
                                [](const Piece& p, Time t) { return p.to < t; });
  if (piece == pieces_.end())
    return pieces_.back().x1;
  if (piece->to == piece->from)
    return piece->x0;
  double share =
      static_cast<double>(at - piece->from) / static_cast<double>(piece->to - piece->from);
  return piece->x0 + share * (piece->x1 - piece->x0);
}

std::vector<TimeAxis::Tick> TimeAxis::ticks(double spacing) const {
  Time step = roundStep(scale_, spacing);
  Unit unit = unitFor(to_);
  int decimals = decimalsFor(step, unit.size);
  std::vector<Tick> ticks;
  auto place = [&](Time at, int places) {
    double tickX = x(at);
    if (!ticks.empty() && tickX - ticks.back().x < spacing)
      return;
    ticks.push_back({at, tickX, at == 0 ? "0" : fixed(at, unit.size, places) + " " + unit.name});
  };
  for (const Piece& piece : pieces_) {
    if (piece.cut)
      continue;
    bool any = false;
    for (Time at = (piece.from + step - 1) / step * step; at <= piece.to; at += step) {
      place(at, decimals);
      any = true;
    }
    // A short burst between two breaks gets its own, finer label.
    if (!any && piece.from != from_)
      place(piece.from + static_cast<Time>(kBreakMargin / scale_), decimals + 1);
  }
  return ticks;
}

std::string formatDuration(Time duration) {
  if (duration == 0)
    return "0";
  Unit unit = unitFor(duration);
  Time whole = duration / unit.size;
  int decimals = whole >= 100 ? 0 : whole >= 10 ? 1 : 2;
  std::string text = fixed(duration, unit.size, decimals);
  trimZeros(text);
  if (text == "1000" && unit.size < kSecond)
    return formatDuration(unit.size * 1000);
  return text + " " + unit.name;
}

std::string formatMoment(Time at) {
  if (at == 0)
    return "0";
  Time rounded = at >= kMicrosecond ? (at + kMicrosecond / 2) / kMicrosecond * kMicrosecond : at;
  Unit unit = unitFor(rounded);
  std::string text = fixed(rounded, unit.size, decimalsFor(kMicrosecond, unit.size));
  trimZeros(text);
  return text + " " + unit.name;
}

std::string formatStretch(Time from, Time to) {
  return formatMoment(from) + " \u2013 " + formatMoment(to) + " (" + formatDuration(to - from) +
         ")";
}

}  // namespace zeltra::sim
