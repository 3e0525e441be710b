#include "uart/shared_irq.h"

namespace zeltra {

void testSharedIrqs(PortIo&, PortTable&) {}

}  // namespace zeltra
