#include "port_list_model.h"

#include <algorithm>

namespace zeltra::fuzz {

namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;
constexpr char kEndOfData = 0x1A;  // Ctrl-Z
constexpr size_t kLineCap = 255;

class LineSource {
 public:
  explicit LineSource(const std::string& content) : content_(content) {}

  std::string next() {
    std::string line;
    while (!ended_) {
      if (position_ == content_.size()) {
        ended_ = true;
        break;
      }
      char c = content_[position_++];
      if (c == kEndOfData) {
        ended_ = true;
        break;
      }
      if (c == kCarriageReturn) {
        if (position_ < content_.size() && content_[position_] == kLineFeed)
          ++position_;
        break;
      }
      if (line.size() < kLineCap)
        line += c;  // the rest of a long line is skipped
    }
    return line;
  }

 private:
  const std::string& content_;
  size_t position_ = 0;
  bool ended_ = false;
};

uint16_t parse(const std::string& text) {
  int value = 0;
  for (char raw : text) {
    const unsigned char c = static_cast<unsigned char>(raw);
    int digit;
    if (c <= '9') {
      digit = c - '0';
    } else {
      int folded = (c >= 'a' && c <= 'z') ? c - 32 : c;
      digit = folded - 55;
    }
    value = ((value * 16 + digit) % 65536 + 65536) % 65536;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

PortListModel modelPortList(const std::string* content) {
  PortListModel model;
  if (content != nullptr) {
    LineSource lines(*content);
    while (model.bases.size() < 16) {
      uint16_t value = parse(lines.next());
      if (std::find(model.bases.begin(), model.bases.end(), value) != model.bases.end())
        value = 0;
      if (value == 0)
        break;
      model.bases.push_back(value);
      if (model.bases.size() == 16)
        model.fullMessage = true;
    }
  }
  if (model.bases.empty()) {
    model.bases = modelUnreadableFile().bases;
    model.rewritten = true;
  }
  return model;
}

PortListModel modelUnreadableFile() {
  PortListModel model;
  model.bases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  return model;
}

}  // namespace zeltra::fuzz
