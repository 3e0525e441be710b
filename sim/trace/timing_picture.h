// Draws a timing diagram as SVG 1.1 from what it shows: groups of one-bit
// rows, bands that mark stretches of time above them, and a window of time
// laid out by TimeAxis. TimingSvg decides what goes in; this only draws.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/bus/scheduler.h"

namespace zeltra::sim {

struct PictureRow {
  std::string id;    // unique in the picture, e.g. "COM1.DTR"
  std::string name;  // the label beside it, e.g. "DTR"
  const char* colour;
  bool initial;                                       // the level before the first change
  const std::vector<std::pair<Time, bool>>* changes;  // in time order
};

struct PictureGroup {
  std::string title;  // e.g. "COM1"
  std::vector<PictureRow> rows;
};

// A stretch of time marked above the rows, clipped to the window; `from`
// equal to `to` marks a moment.
struct PictureBand {
  Time from;
  Time to;
  int line;  // 0 the upper line of the strip, 1 the lower one
  const char* colour;
  bool shade;                       // also shaded lightly behind the rows
  std::vector<std::string> labels;  // tried in order until one fits
  std::string tooltip;
};

struct PictureContent {
  std::string title;
  std::string subtitle;
  Time from;
  Time to;
  std::vector<PictureGroup> groups;
  std::vector<PictureBand> bands;
  // What the colours mean, in the legend.
  std::vector<std::pair<const char*, std::string>> colours;
  std::string note;  // what the levels mean, after the colours
};

// Writes the whole SVG file.
void drawTimingPicture(std::ostream& out, const PictureContent& content);

}  // namespace zeltra::sim
