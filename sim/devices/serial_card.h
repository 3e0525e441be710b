// The interrupt path of a PC serial card: the UART's INTR reaches the ISA
// IRQ line only through a driver that the UART's OUT2 pin enables.
#pragma once

#include "sim/bus/irq_line.h"
#include "sim/devices/serial_port_config.h"

namespace zeltra::sim {

class SerialCard {
 public:
  // A card jumpered to `line`, or to no line when it is null (then it drives
  // nothing). The driver starts released.
  SerialCard(IrqLine* line, CardDesign design);

  // Sets the driver from the OUT2 pin (true: active) and the INTR pin.
  void update(bool out2Active, bool intr);

 private:
  IrqLine* line_;
  CardDesign design_;
  int slot_ = -1;
};

}  // namespace zeltra::sim
