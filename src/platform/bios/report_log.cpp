#include "platform/bios/report_log.h"

#include "platform/bios/bios_services.h"

namespace zeltra::bios {

void ReportLog::append(uint8_t byte) {
  if (length_ == kLogCapacity)
    return;
  farWriteByte(kLogSegment, length_, byte);
  ++length_;
}

uint8_t ReportLog::at(uint16_t offset) const {
  return farReadByte(kLogSegment, offset);
}

void ReportLog::copyOut(uint16_t offset, uint8_t* to, uint16_t count) const {
  farReadBlock(kLogSegment, offset, to, count);
}

}  // namespace zeltra::bios
