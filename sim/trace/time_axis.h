// The horizontal axis of a timing diagram: a window of virtual time laid
// onto a width in pixels. A run's wires move in bursts (a few edges a few
// microseconds apart) between long quiet stretches (a byte at 2400 baud, a
// 54 ms wait for a modem line that never comes). Drawn to one scale, the
// bursts would shrink to a hair, so the longest quiet stretches are cut out:
// each keeps a little of its time on both sides and is drawn as a narrow
// break that says how long it was. Everything else keeps one scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/bus/scheduler.h"

namespace zeltra::sim {

class TimeAxis {
 public:
  // A stretch of the window: drawn to scale, or cut down to a break.
  struct Piece {
    Time from;
    Time to;
    double x0;
    double x1;
    bool cut;
  };

  // A labelled point of the axis.
  struct Tick {
    Time at;
    double x;
    std::string label;
  };

  // Width of a break, and how much drawn-to-scale time it keeps on each side.
  static constexpr double kBreakWidth = 22;
  static constexpr double kBreakMargin = 12;

  // Lays [from, to] onto `width` pixels; `events` are the moments where
  // something is drawn (in any order, those outside the window ignored).
  TimeAxis(Time from, Time to, std::vector<Time> events, double width);

  // The x of a moment, 0 at `from`; the inside of a break is squeezed linearly.
  double x(Time at) const;

  // Pixels per nanosecond outside the breaks.
  double scale() const { return scale_; }

  const std::vector<Piece>& pieces() const { return pieces_; }

  // Round moments on the drawn-to-scale stretches, at least `spacing`
  // pixels apart, each labelled in one unit for the whole axis.
  std::vector<Tick> ticks(double spacing) const;

 private:
  Time from_;
  Time to_;
  double scale_ = 0;
  std::vector<Piece> pieces_;
};

// A length of time in the unit that suits it, to three significant digits:
// "3.75 ms", "407 µs", "54.5 ms", "2 µs".
std::string formatDuration(Time duration);

// A moment of virtual time in the unit that suits it, to the microsecond
// (the bus time): "1.957 ms", "90 µs", "2.993375 s", "0".
std::string formatMoment(Time at);

// "1.957 ms – 6.942 ms (4.99 ms)".
std::string formatStretch(Time from, Time to);

}  // namespace zeltra::sim
