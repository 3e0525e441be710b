// The little an SVG file needs written by hand: text made safe for XML, and
// coordinates in a short, fixed form so two runs give the same bytes.
#pragma once

#include <string>

namespace zeltra::sim {

// `text` with &, <, >, " and ' written as entities, fit for element text and
// for attribute values in double quotes. Taken as UTF-8: a character XML 1.0
// does not allow (a control character other than tab, LF and CR, U+FFFE,
// U+FFFF) becomes '?', and each byte that is not part of well-formed UTF-8
// (a file name in another encoding, an encoded surrogate) becomes U+FFFD.
std::string xmlEscape(const std::string& text);

// A coordinate to one decimal place, without a trailing ".0".
std::string svgNumber(double value);

// A rough width of `text` in pixels at `fontSize` (DejaVu Sans and its
// like): enough to decide whether a label fits.
double textWidth(const std::string& text, double fontSize);

}  // namespace zeltra::sim
