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

void finishInterruptControllers(PortIo& io) {
  io.disableInterrupts();
  io.outByte(kPicMasterMask, kFinalMasterMaskOpen);
  io.outByte(kPicMasterCommand, kNonSpecificEoi);
  io.enableInterrupts();
  io.outByte(kPicMasterMask, kFinalMasterMask);
  io.outByte(kPicMasterCommand, kNonSpecificEoi);
}

}  // namespace zeltra
