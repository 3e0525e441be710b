#include "uart/irq_detection.h"

namespace zeltra {

void drainUart(PortIo&, uint16_t) {}

uint8_t detectIrq(PortIo&, uint16_t) { return 0; }

bool detectFifo(PortIo&, uint16_t) { return false; }

void detectIrqsAndFifos(PortIo&, PortTable&) {}

}  // namespace zeltra
