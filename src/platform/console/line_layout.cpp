#include "platform/console/line_layout.h"

#include "base/ascii.h"

namespace zeltra {

LineStep LineLayout::step(uint8_t byte) {
  if (byte == kCarriageReturn || byte == kLineFeed) {
    next_ = 0;
    return byte == kLineFeed ? LineStep::EndsLine : LineStep::Hidden;
  }
  const bool full = next_ == columns_;
  next_ = full ? 1 : static_cast<uint8_t>(next_ + 1);
  return full ? LineStep::ShownOnNextLine : LineStep::Shown;
}

}  // namespace zeltra
