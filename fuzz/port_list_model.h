// A second, deliberately plain reading of the port-list file rules, written
// apart from the reader itself, to hold the reader against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeltra::fuzz {

// A line the reader must skip and name.
struct ModelSkippedLine {
  uint32_t number;    // from 1
  std::string shown;  // its first 60 bytes
  bool cut;           // it is longer than that
};

struct PortListModel {
  std::vector<uint16_t> bases;
  std::vector<ModelSkippedLine> skipped;
  bool fullMessage = false;  // "Maximum number of ports 16" was written
  bool rewritten = false;    // the default list was written to the file
};

// What the reader must make of a file with this content (nullptr: no file).
PortListModel modelPortList(const std::string* content);

// What the reader must make of a file it cannot open, or cannot read to its
// end, or cannot close: the defaults, and the file left alone.
PortListModel modelUnreadableFile();

}  // namespace zeltra::fuzz
