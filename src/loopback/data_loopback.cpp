#include "loopback/data_loopback.h"

namespace zeltra {

bool echoTestByte(PortIo&, uint16_t, uint16_t) { return false; }

void testDataLoopback(PortIo&, PortTable&, PortIndex) {}

}  // namespace zeltra
