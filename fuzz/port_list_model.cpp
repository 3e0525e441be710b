#include "port_list_model.h"

#include <algorithm>
#include <optional>

namespace zeltra::fuzz {

namespace {

constexpr size_t kShown = 60;

// The data up to the first Ctrl-Z, cut into lines at CR LF, LF and CR. The
// piece after the last line end is a line too when it is not empty; the end
// of the data then reads as an empty line, which the rules treat like any.
std::vector<std::string> linesOf(const std::string& content) {
  const std::string data = content.substr(0, content.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  for (size_t k = 0; k < data.size(); ++k) {
    if (data[k] == '\r' || data[k] == '\n') {
      if (data[k] == '\r' && k + 1 < data.size() && data[k + 1] == '\n')
        ++k;
      lines.push_back(line);
      line.clear();
    } else {
      line += data[k];
    }
  }
  lines.push_back(line);  // empty when the data ended with a line end
  return lines;
}

// nullopt: not an address. 0 for a line without digits, as for "0".
std::optional<uint16_t> addressOf(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos)
    return 0;
  const size_t last = line.find_last_not_of(" \t");
  const std::string digits = line.substr(first, last - first + 1);
  if (digits.size() > 4 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  return static_cast<uint16_t>(std::stoul(digits, nullptr, 16));
}

}  // namespace

PortListModel modelPortList(const std::string* content) {
  PortListModel model;
  if (content != nullptr) {
    const std::vector<std::string> lines = linesOf(*content);
    for (size_t k = 0; k < lines.size() && model.bases.size() < 16; ++k) {
      const std::optional<uint16_t> value = addressOf(lines[k]);
      if (!value) {
        model.skipped.push_back(
            {static_cast<uint32_t>(k + 1), lines[k].substr(0, kShown), lines[k].size() > kShown});
        continue;
      }
      if (*value == 0 ||
          std::find(model.bases.begin(), model.bases.end(), *value) != model.bases.end())
        break;
      model.bases.push_back(*value);
    }
    model.fullMessage = model.bases.size() == 16;
  }
  if (model.bases.empty()) {
    model.bases = modelUnreadableFile().bases;
    model.rewritten = model.skipped.empty();
  }
  return model;
}

PortListModel modelUnreadableFile() {
  PortListModel model;
  model.bases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  return model;
}

}  // namespace zeltra::fuzz
