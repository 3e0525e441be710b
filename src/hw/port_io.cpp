#include "hw/port_io.h"

#include "hw/board_ports.h"

namespace zeltra {

UninterruptedSection::UninterruptedSection(PortIo& io) : io_(io) {
  if (io_.openSections_++ == 0)
    io_.beginUninterrupted();
}

UninterruptedSection::~UninterruptedSection() {
  if (--io_.openSections_ == 0)
    io_.endUninterrupted();
}

void ioDelay(PortIo& io, uint16_t count) {
  for (uint16_t k = 0; k < count; ++k) {
    io.outByte(kIoDelayPort, static_cast<uint8_t>(k));
  }
}

}  // namespace zeltra
