#include "sim/devices/serial_card.h"

namespace zeltra::sim {

SerialCard::SerialCard(IrqLine* line, CardDesign design) : line_(line), design_(design) {
  if (line_ != nullptr)
    slot_ = line_->attachDriver();
}

void SerialCard::update(bool out2Active, bool intr) {
  if (line_ == nullptr)
    return;
  Drive drive = Drive::Released;
  if (out2Active) {
    // The common design's buffer is a plain gate: enabled, it passes INTR's
    // level, low as well as high, and so holds the line low while the UART
    // is quiet. The shareable design only ever pulls the line up.
    if (intr) {
      drive = Drive::High;
    } else if (design_ == CardDesign::Common) {
      drive = Drive::Low;
    }
  }
  line_->drive(slot_, drive);
}

}  // namespace zeltra::sim
