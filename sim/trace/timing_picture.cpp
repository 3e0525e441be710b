#include "sim/trace/timing_picture.h"

#include <algorithm>
#include <sstream>

#include "sim/trace/svg_text.h"
#include "sim/trace/time_axis.h"

namespace zeltra::sim {

namespace {

// The page, in pixels.
constexpr double kWidth = 1200;
constexpr double kPlotLeft = 132;
constexpr double kPlotWidth = 1048;
constexpr double kPlotRight = kPlotLeft + kPlotWidth;
constexpr double kStripTop = 58;
constexpr double kStripLine = 18;
constexpr double kRowsTop = kStripTop + 2 * kStripLine + 10;
constexpr double kGroupHeight = 20;
constexpr double kRowHeight = 18;
constexpr double kHigh = 4;  // a high level's y within its row
constexpr double kLow = 14;
constexpr double kFont = 11;
constexpr double kSmallFont = 9.5;
constexpr double kTickSpacing = 68;
constexpr double kLabelPadding = 8;

// Pieces of a line of labels already taken, so labels never overlap.
class LabelLine {
 public:
  bool take(double left, double right) {
    for (const auto& [l, r] : taken_) {
      if (left < r + 4 && right > l - 4)
        return false;
    }
    taken_.push_back({left, right});
    return true;
  }

 private:
  std::vector<std::pair<double, double>> taken_;
};

class Picture {
 public:
  explicit Picture(const PictureContent& content);

  std::string draw();

 private:
  std::string px(double value) const { return svgNumber(value); }
  double x(Time at) const { return kPlotLeft + axis_.x(at); }
  std::vector<Time> events() const;
  // The widest stretch of [left, right] that no break covers.
  std::pair<double, double> widestUncut(double left, double right) const;

  void header();
  void bands();
  void grid();
  void rows();
  void breaks();
  void placeLabels();
  void bandLabels();
  void timeLine();
  void legend();

  struct PlacedLabel {
    std::string text;
    double left;
    double width;
    int line;
    const char* background;
  };

  const PictureContent& content_;
  TimeAxis axis_;
  std::vector<TimeAxis::Tick> ticks_;
  std::vector<PlacedLabel> labels_;
  std::vector<std::string> key_;  // what the numbered bands are
  std::vector<std::string> keyLines_;
  double rowsBottom_;
  double axisY_;
  double height_;
  std::ostringstream svg_;
};

Picture::Picture(const PictureContent& content)
    : content_(content),
      axis_(content.from, content.to, events(), kPlotWidth),
      ticks_(axis_.ticks(kTickSpacing)) {
  rowsBottom_ = kRowsTop;
  for (const PictureGroup& group : content_.groups)
    rowsBottom_ += kGroupHeight + kRowHeight * static_cast<double>(group.rows.size());
  axisY_ = rowsBottom_ + 6;
  placeLabels();
  height_ = axisY_ + 84 + 14 * static_cast<double>(keyLines_.size());
}

std::vector<Time> Picture::events() const {
  std::vector<Time> events;
  for (const PictureGroup& group : content_.groups) {
    for (const PictureRow& row : group.rows) {
      for (const auto& change : *row.changes)
        events.push_back(change.first);
    }
  }
  for (const PictureBand& band : content_.bands) {
    events.push_back(band.from);
    events.push_back(band.to);
  }
  return events;
}

std::pair<double, double> Picture::widestUncut(double left, double right) const {
  std::pair<double, double> widest{left, left};
  for (const TimeAxis::Piece& piece : axis_.pieces()) {
    if (piece.cut)
      continue;
    double l = std::max(left, kPlotLeft + piece.x0);
    double r = std::min(right, kPlotLeft + piece.x1);
    if (r - l > widest.second - widest.first)
      widest = {l, r};
  }
  return widest;
}

std::string Picture::draw() {
  header();
  bands();
  grid();
  rows();
  breaks();
  bandLabels();
  timeLine();
  legend();
  svg_ << "</svg>\n";
  return svg_.str();
}

void Picture::header() {
  svg_ << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
       << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << px(kWidth)
       << "\" height=\"" << px(height_) << "\" viewBox=\"0 0 " << px(kWidth) << ' ' << px(height_)
       << "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"" << px(kFont)
       << "\">\n"
       << "<title>" << xmlEscape(content_.title) << "</title>\n"
       << "<rect width=\"" << px(kWidth) << "\" height=\"" << px(height_)
       << "\" fill=\"#ffffff\"/>\n"
       << "<text x=\"16\" y=\"26\" font-size=\"15\" font-weight=\"bold\" fill=\"#222222\">"
       << xmlEscape(content_.title) << "</text>\n"
       << "<text x=\"16\" y=\"44\" fill=\"#555555\">" << xmlEscape(content_.subtitle)
       << "</text>\n";
}

void Picture::bands() {
  svg_ << "<g id=\"phases\">\n";
  for (const PictureBand& band : content_.bands) {
    double top = kStripTop + band.line * kStripLine;
    double left = x(band.from);
    double right = x(band.to);
    svg_ << "<g class=\"phase\"><title>" << xmlEscape(band.tooltip) << "</title>";
    if (band.to > band.from) {
      svg_ << "<rect x=\"" << px(left) << "\" y=\"" << px(top) << "\" width=\"" << px(right - left)
           << "\" height=\"" << px(kStripLine - 2) << "\" fill=\"" << band.colour << "\"/>";
      if (band.shade) {
        svg_ << "<rect x=\"" << px(left) << "\" y=\"" << px(kRowsTop) << "\" width=\""
             << px(right - left) << "\" height=\"" << px(rowsBottom_ - kRowsTop) << "\" fill=\""
             << band.colour << "\" fill-opacity=\"0.45\"/>";
      }
    } else {
      svg_ << "<line x1=\"" << px(left) << "\" y1=\"" << px(top) << "\" x2=\"" << px(left)
           << "\" y2=\"" << px(rowsBottom_) << "\" stroke=\"#777777\" stroke-dasharray=\"2 2\"/>";
    }
    svg_ << "</g>\n";
  }
  svg_ << "</g>\n";
}

void Picture::grid() {
  svg_ << "<g id=\"grid\" stroke=\"#c4c4c4\" stroke-width=\"0.6\" stroke-dasharray=\"3 3\">\n";
  for (const TimeAxis::Tick& tick : ticks_) {
    svg_ << "<line x1=\"" << px(kPlotLeft + tick.x) << "\" y1=\"" << px(kRowsTop) << "\" x2=\""
         << px(kPlotLeft + tick.x) << "\" y2=\"" << px(rowsBottom_) << "\"/>\n";
  }
  svg_ << "</g>\n";
}

void Picture::rows() {
  svg_ << "<g id=\"signals\">\n";
  double y = kRowsTop;
  for (const PictureGroup& group : content_.groups) {
    svg_ << "<text x=\"12\" y=\"" << px(y + 14) << "\" font-weight=\"bold\" fill=\"#222222\">"
         << xmlEscape(group.title) << "</text><line x1=\"12\" y1=\"" << px(y + 18) << "\" x2=\""
         << px(kPlotRight) << "\" y2=\"" << px(y + 18)
         << "\" stroke=\"#999999\" stroke-width=\"0.8\"/>\n";
    y += kGroupHeight;
    for (const PictureRow& row : group.rows) {
      double high = y + kHigh;
      double low = y + kLow;
      bool level = row.initial;
      auto change = row.changes->begin();
      for (; change != row.changes->end() && change->first <= content_.from; ++change)
        level = change->second;
      // Appended piece by piece: g++ 12 at -O3 misreads `"M" + std::string`
      // as an overlapping copy (-Wrestrict).
      std::string path = "M";
      path += px(x(content_.from));
      path += ' ';
      path += px(level ? high : low);
      for (; change != row.changes->end() && change->first <= content_.to; ++change)
        path += " H" + px(x(change->first)) + " V" + px(change->second ? high : low);
      path += " H" + px(x(content_.to));
      svg_ << "<g id=\"" << xmlEscape(row.id) << "\" class=\"signal\"><title>" << xmlEscape(row.id)
           << "</title><text x=\"" << px(kPlotLeft - 8) << "\" y=\"" << px(y + 12.5)
           << "\" text-anchor=\"end\" fill=\"" << row.colour << "\">" << xmlEscape(row.name)
           << "</text><path d=\"" << path << " V" << px(low) << " H" << px(x(content_.from))
           << " Z\" fill=\"" << row.colour << "\" fill-opacity=\"0.12\" stroke=\"none\"/><path d=\""
           << path << "\" fill=\"none\" stroke=\"" << row.colour
           << "\" stroke-width=\"1.4\" stroke-linejoin=\"round\"/></g>\n";
      y += kRowHeight;
    }
  }
  svg_ << "</g>\n";
}

void Picture::breaks() {
  svg_ << "<g id=\"breaks\">\n";
  LabelLine labels[2];
  for (const TimeAxis::Piece& piece : axis_.pieces()) {
    if (!piece.cut)
      continue;
    double left = kPlotLeft + piece.x0;
    double right = kPlotLeft + piece.x1;
    std::string quiet = formatDuration(piece.to - piece.from);
    svg_ << "<g class=\"break\"><title>nothing changes for " << quiet << ": "
         << formatStretch(piece.from, piece.to) << "</title><rect x=\"" << px(left) << "\" y=\""
         << px(kStripTop) << "\" width=\"" << px(right - left) << "\" height=\""
         << px(rowsBottom_ - kStripTop) << "\" fill=\"#ffffff\" fill-opacity=\"0.88\"/>";
    // Two torn edges.
    for (double edge : {left + 4, right - 4}) {
      svg_ << "<polyline points=\"" << px(edge) << "," << px(kStripTop);
      int step = 0;
      for (double y = kStripTop + 6; y < rowsBottom_; y += 6, ++step)
        svg_ << " " << px(edge + (step % 2 == 0 ? 3 : -3)) << "," << px(y);
      svg_ << " " << px(edge) << "," << px(rowsBottom_)
           << "\" fill=\"none\" stroke=\"#777777\" stroke-width=\"0.9\"/>";
    }
    double width = textWidth(quiet, kSmallFont);
    double middle = (left + right) / 2;
    for (int line = 0; line < 2; ++line) {
      if (labels[line].take(middle - width / 2, middle + width / 2)) {
        svg_ << "<text x=\"" << px(middle) << "\" y=\"" << px(axisY_ + 32 + 12 * line)
             << "\" font-size=\"" << px(kSmallFont) << "\" text-anchor=\"middle\" "
             << "fill=\"#666666\">" << xmlEscape(quiet) << "</text>";
        break;
      }
    }
    svg_ << "</g>\n";
  }
  svg_ << "</g>\n";
}

void Picture::placeLabels() {
  // A band's label goes in the widest part of it that no break covers, or
  // across the band on its own colour, or else a number that the key below
  // the picture explains.
  LabelLine lines[2];
  int numbered = 0;
  for (const PictureBand& band : content_.bands) {
    double left = x(band.from);
    double right = x(band.to);
    std::pair<double, double> open = widestUncut(left, right);
    std::vector<std::string> tries = band.labels;
    std::string number = std::to_string(numbered + 1);
    tries.push_back(number);
    bool placed = false;
    for (const std::string& text : tries) {
      double width = textWidth(text, kFont);
      int line = band.line;
      double labelLeft = -1;
      if (band.to == band.from) {
        // A moment: beside its mark, on whichever line has room.
        labelLeft = left + 3;
        if (!lines[line].take(labelLeft, labelLeft + width) &&
            !lines[line = 1 - line].take(labelLeft, labelLeft + width)) {
          continue;
        }
      } else {
        if (width + kLabelPadding <= open.second - open.first)
          labelLeft = (open.first + open.second - width) / 2;
        else if (width + kLabelPadding <= right - left || &text == &tries.back())
          labelLeft = (left + right - width) / 2;
        if (labelLeft < 0 || !lines[line].take(labelLeft, labelLeft + width))
          continue;
      }
      labels_.push_back(
          {text, labelLeft, width, line, band.to == band.from ? "#ffffff" : band.colour});
      if (&text == &tries.back()) {
        key_.push_back(number + " " + band.tooltip);
        ++numbered;
      }
      placed = true;
      break;
    }
    if (!placed)
      key_.push_back(band.tooltip + ", too short to mark");
  }
  // The key, wrapped to the width of the page.
  std::string line;
  for (const std::string& entry : key_) {
    std::string next = line.empty() ? entry : line + "  \u00B7  " + entry;
    if (!line.empty() && textWidth(next, kSmallFont) > kPlotWidth) {
      keyLines_.push_back(line);
      next = entry;
    }
    line = next;
  }
  if (!line.empty())
    keyLines_.push_back(line);
}

void Picture::bandLabels() {
  // On top of the breaks: a label may run across one on its band's colour.
  svg_ << "<g id=\"phase-labels\" fill=\"#333333\">\n";
  for (const PlacedLabel& label : labels_) {
    double top = kStripTop + label.line * kStripLine;
    svg_ << "<rect x=\"" << px(label.left - 2) << "\" y=\"" << px(top) << "\" width=\""
         << px(label.width + 4) << "\" height=\"" << px(kStripLine - 2) << "\" fill=\""
         << label.background << "\"/>";
    svg_ << "<text x=\"" << px(label.left) << "\" y=\"" << px(top + 12.5) << "\">"
         << xmlEscape(label.text) << "</text>\n";
  }
  svg_ << "</g>\n";
}

void Picture::timeLine() {
  svg_ << "<g id=\"axis\" fill=\"#333333\">\n<line x1=\"" << px(kPlotLeft) << "\" y1=\""
       << px(axisY_) << "\" x2=\"" << px(kPlotRight) << "\" y2=\"" << px(axisY_)
       << "\" stroke=\"#333333\"/>\n";
  for (const TimeAxis::Tick& tick : ticks_) {
    double tickX = kPlotLeft + tick.x;
    // A label at the right end stays on the page.
    double labelX = std::min(tickX, kWidth - 4 - textWidth(tick.label, kFont) / 2);
    svg_ << "<line x1=\"" << px(tickX) << "\" y1=\"" << px(axisY_) << "\" x2=\"" << px(tickX)
         << "\" y2=\"" << px(axisY_ + 5) << "\" stroke=\"#333333\"/><text x=\"" << px(labelX)
         << "\" y=\"" << px(axisY_ + 17) << "\" text-anchor=\"middle\">" << xmlEscape(tick.label)
         << "</text>\n";
  }
  svg_ << "<text x=\"12\" y=\"" << px(axisY_ + 17) << "\" fill=\"#555555\">time</text>\n";
  bool anyCut = std::any_of(axis_.pieces().begin(), axis_.pieces().end(),
                            [](const TimeAxis::Piece& piece) { return piece.cut; });
  if (anyCut) {
    svg_ << "<text x=\"12\" y=\"" << px(axisY_ + 32) << "\" font-size=\"" << px(kSmallFont)
         << "\" fill=\"#666666\">cut out</text>\n";
  }
  svg_ << "</g>\n";
}

void Picture::legend() {
  double y = axisY_ + 70;
  double x = kPlotLeft;
  svg_ << "<g id=\"legend\" fill=\"#444444\">\n";
  for (const auto& [colour, meaning] : content_.colours) {
    svg_ << "<line x1=\"" << px(x) << "\" y1=\"" << px(y - 4) << "\" x2=\"" << px(x + 18)
         << "\" y2=\"" << px(y - 4) << "\" stroke=\"" << colour
         << "\" stroke-width=\"2\"/><text x=\"" << px(x + 24) << "\" y=\"" << px(y) << "\">"
         << xmlEscape(meaning) << "</text>\n";
    x += 24 + textWidth(meaning, kFont) + 24;
  }
  svg_ << "<text x=\"" << px(x) << "\" y=\"" << px(y) << "\">" << xmlEscape(content_.note)
       << "</text>\n";
  for (const std::string& line : keyLines_) {
    y += 14;
    if (&line == &keyLines_.front()) {
      svg_ << "<text x=\"12\" y=\"" << px(y) << "\" font-size=\"" << px(kSmallFont)
           << "\" fill=\"#666666\">numbered phases</text>";
    }
    svg_ << "<text x=\"" << px(kPlotLeft) << "\" y=\"" << px(y) << "\" font-size=\""
         << px(kSmallFont) << "\">" << xmlEscape(line) << "</text>\n";
  }
  svg_ << "</g>\n";
}

}  // namespace

void drawTimingPicture(std::ostream& out, const PictureContent& content) {
  out << Picture(content).draw();
}

}  // namespace zeltra::sim
