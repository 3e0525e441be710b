#include "hw/interrupt_controllers.h"

namespace zeltra {

void selectIrrRead(PortIo& io) {
  io.outByte(kPicMasterCommand, kOcw3ReadIrr);
  io.outByte(kPicSlaveCommand, kOcw3ReadIrr);
}

uint16_t readIrr(PortIo& io) {
  uint8_t slave = io.inByte(kPicSlaveCommand);
  uint8_t master = io.inByte(kPicMasterCommand);
  return static_cast<uint16_t>(slave << 8 | master);
}

void finishInterruptControllers(PortIo& io, FinalControllerState state) {
  // Under a kernel the fixed masks would be wrong either way: with the I/O
  // APIC in use the kernel keeps the whole 8259A pair masked, and 0xB8 would
  // open IRQ 0, 1, 2 and 6 behind its back; where the kernel drives the 8259A
  // itself, 0xB8 would mask its own serial, parallel and sound lines.
  //
  // The two non-specific EOIs go as well. This program takes no interrupt
  // under a kernel: a request that a probe raises while its line is open is
  // acknowledged by the kernel, whose handler ends it with its own EOI before
  // returning to user space. So when a user process runs, the in-service
  // register holds nothing the run could have left; a non-specific EOI could
  // only end an interrupt that the kernel is serving on another processor,
  // early and behind its lock. With nothing to end and something to break,
  // the kernel's controllers are not written at all.
  if (state == FinalControllerState::AsFound)
    return;
  {
    const UninterruptedSection section(io);
    io.outByte(kPicMasterMask, kFinalMasterMaskOpen);
    io.outByte(kPicMasterCommand, kNonSpecificEoi);
  }
  io.outByte(kPicMasterMask, kFinalMasterMask);
  io.outByte(kPicMasterCommand, kNonSpecificEoi);
}

}  // namespace zeltra
