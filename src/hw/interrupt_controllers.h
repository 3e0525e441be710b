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

// What the end of the run leaves in the 8259A pair. Only the platform knows
// who owns the controllers once the diagnostic is done, so it chooses.
enum class FinalControllerState : uint8_t {
  // The program owns the PC (DOS): the master's mask as a PC BIOS sets it,
  // 0xB8, and any interrupt still in service ended. The slave is untouched.
  BiosMasks,
  // A kernel owns both controllers (Linux): neither is written, so both masks
  // stay as the run found them (IRQ detection puts them back after each use).
  AsFound,
};

// The end of the run, once every UART is put back. With BiosMasks: leaves the master 8259A with IRQ
// 3, 4, 5 and 7 masked and no interrupt in service, and processor interrupts on; the slave is
// untouched. With AsFound: touches neither controller.
void finishInterruptControllers(PortIo& io, FinalControllerState state);

}  // namespace zeltra
