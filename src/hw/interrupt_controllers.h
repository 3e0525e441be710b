// The two reads of the 8259A pair that IRQ detection needs, and the fixed
// sequence that leaves the master controller in its final state.
#pragma once

#include <stdint.h>

#include "hw/pic_registers.h"
#include "hw/port_io.h"

namespace zeltra {

// Selects the IRR for reads of both command ports: OCW3 to the master, then
// to the slave.
void selectIrrRead(PortIo& io);

// Returns the pending requests as an IRQ word, IRQ n in bit n: reads the
// slave's command port (high byte) before the master's (low byte).
// Meaningful only after selectIrrRead; changes nothing in either controller.
uint16_t readIrr(PortIo& io);

// After every UART is put back: leaves the master 8259A with IRQ 3, 4, 5 and 7 masked and no
// interrupt in service, and processor interrupts on. The slave is untouched.
void finishInterruptControllers(PortIo& io);

}  // namespace zeltra
