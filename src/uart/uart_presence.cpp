#include "uart/uart_presence.h"

namespace zeltra {

// Not built yet: no UART is ever found.
bool detectUart(PortIo&, uint16_t) { return false; }

uint16_t readDivisor(PortIo&, uint16_t) { return 0; }

void writeDivisor(PortIo&, uint16_t, uint16_t) {}

void probePorts(PortIo&, PortTable&) {}

void restorePorts(PortIo&, PortTable&) {}

}  // namespace zeltra
