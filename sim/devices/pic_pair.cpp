#include "sim/devices/pic_pair.h"

#include "hw/pic_registers.h"

namespace zeltra::sim {

namespace {

// A level-triggered line held high would have the real machine take it
// again and again; we stop after this many in one go so a run still ends.
constexpr int kMaxServicesPerDelivery = 64;

}  // namespace

PicPair::PicPair(Bus& bus, uint8_t masterMask, uint8_t slaveMask, uint16_t inputLevels)
    : bus_(bus) {
  master_.reset(kIcw3MasterCascade, static_cast<uint8_t>(inputLevels & ~kIcw3MasterCascade));
  slave_.reset(kIcw3SlaveIdentity, static_cast<uint8_t>(inputLevels >> 8));
  master_.setMask(masterMask);
  slave_.setMask(slaveMask);
  bus_.map(kPicMasterCommand, kPicMasterMask, this);
  bus_.map(kPicSlaveCommand, kPicSlaveMask, this);
  bus_.onInterruptsEnabled([this] { deliver(); });
}

uint8_t PicPair::read(uint16_t port) {
  bool a0 = (port & kPicA0) != 0;
  if ((port & ~kPicA0) == kPicSlaveCommand) {
    uint8_t value = slave_.read(a0);
    updateCascade();  // a poll read acknowledges
    return value;
  }
  return master_.read(a0);
}

void PicPair::write(uint16_t port, uint8_t value) {
  bool a0 = (port & kPicA0) != 0;
  if ((port & ~kPicA0) == kPicSlaveCommand) {
    slave_.write(a0, value);
    updateCascade();
  } else {
    master_.write(a0, value);
  }
  deliver();
}

void PicPair::setLine(uint8_t irq, bool high) {
  if (irq >= kSlaveFirstIrq) {
    slave_.setInput(static_cast<uint8_t>(irq - kSlaveFirstIrq), high);
    updateCascade();
  } else if (irq != kCascadeIrq) {
    master_.setInput(irq, high);
  }
  deliver();
}

void PicPair::updateCascade() {
  master_.setInput(kCascadeIrq, slave_.interruptOutput());
}

bool PicPair::isSlaveInput(uint8_t masterLevel) const {
  return !master_.singleMode() && (master_.cascadeWord() & (1u << masterLevel)) != 0;
}

void PicPair::deliver() {
  // Changes made by the handler (its EOIs, a line that moves) call back in
  // here; they are picked up by the loop below instead of nesting.
  if (delivering_) {
    again_ = true;
    return;
  }
  delivering_ = true;
  for (int taken = 0; taken < kMaxServicesPerDelivery; ++taken) {
    again_ = false;
    if (!bus_.interruptsEnabled() || !master_.interruptOutput())
      break;
    // The system's handler runs in no virtual time, and its own port
    // accesses do not appear on the bus or in the trace: the processor
    // acknowledges, the handler does its work and sends non-specific EOIs,
    // slave first.
    Pic8259::Acknowledge ack = master_.acknowledge();
    if (ack.spurious) {
      ++spurious_;
      continue;
    }
    if (isSlaveInput(ack.level)) {
      Pic8259::Acknowledge slaveAck = slave_.acknowledge();
      updateCascade();
      if (slaveAck.spurious) {
        // IRQ 15 without ISR: the handler sends the master its EOI only.
        ++spurious_;
      } else {
        ++serviced_[kSlaveFirstIrq + slaveAck.level];
        slave_.write(false, kNonSpecificEoi);
        updateCascade();
      }
    } else {
      ++serviced_[ack.level];
    }
    master_.write(false, kNonSpecificEoi);
  }
  delivering_ = false;
}

}  // namespace zeltra::sim
