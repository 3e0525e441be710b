// The PC/AT's two 8259As, the slave's INT on the master's IR2, and the part
// of the processor that takes interrupts: while the interrupt flag is on,
// an unmasked request is taken at once by the system's handler, which
// acknowledges it and sends the end-of-interrupt commands.
#pragma once

#include <array>
#include <cstdint>

#include "sim/bus/bus.h"
#include "sim/bus/device.h"
#include "sim/devices/pic8259.h"

namespace zeltra::sim {

class PicPair : public Device {
 public:
  // Claims 0x20-0x21 and 0xA0-0xA1 on `bus`, sets the masks as the BIOS left
  // them, and takes interrupts when `bus` switches the interrupt flag on.
  // `inputLevels` holds the IRQ 0-15 levels at power-on.
  PicPair(Bus& bus, uint8_t masterMask, uint8_t slaveMask, uint16_t inputLevels);

  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // The level of ISA line IRQ 0-15 changed (IRQ 2 is not an input: the
  // master's IR2 carries the slave).
  void setLine(uint8_t irq, bool high);

  // Takes every request the processor would take now.
  void deliver();

  // The two controllers, for checks.
  const Pic8259& master() const { return master_; }
  const Pic8259& slave() const { return slave_; }
  // Interrupts the system's handler took on a line.
  uint64_t serviced(uint8_t irq) const { return irq < serviced_.size() ? serviced_[irq] : 0; }
  // Acknowledges that found no request (level 7 or 15 without ISR).
  uint64_t spurious() const { return spurious_; }

 private:
  // The slave's INT output drives the master's IR2.
  void updateCascade();
  bool isSlaveInput(uint8_t masterLevel) const;

  Bus& bus_;
  Pic8259 master_;
  Pic8259 slave_;
  std::array<uint64_t, 16> serviced_{};
  uint64_t spurious_ = 0;
  bool delivering_ = false;
  bool again_ = false;
};

}  // namespace zeltra::sim
