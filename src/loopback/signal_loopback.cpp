#include "loopback/signal_loopback.h"

namespace zeltra {

void testSignalLoopback(PortIo&, PortTable&, PortIndex) {}

}  // namespace zeltra
