#include "sim/devices/pic8259.h"

#include "hw/pic_registers.h"

namespace zeltra::sim {

void Pic8259::reset(uint8_t cascadeWord, uint8_t inputLevels) {
  *this = Pic8259{};
  icw3_ = cascadeWord;
  inputs_ = inputLevels;
}

int Pic8259::highest(uint8_t bits) const {
  for (uint8_t r = 0; r < 8; ++r) {
    uint8_t level = static_cast<uint8_t>((lowest_ + 1 + r) & 7);
    if (bits & (1u << level))
      return level;
  }
  return -1;
}

bool Pic8259::interruptOutput() const {
  int request = highest(static_cast<uint8_t>(irr() & ~imr_));
  if (request < 0)
    return false;
  // In special mask mode a masked level in service no longer holds back
  // lower priorities; otherwise anything in service of equal or higher
  // priority does (fully nested mode).
  uint8_t blocking = specialMask_ ? static_cast<uint8_t>(isr_ & ~imr_) : isr_;
  int inService = highest(blocking);
  return inService < 0 ||
         rank(static_cast<uint8_t>(request)) < rank(static_cast<uint8_t>(inService));
}

Pic8259::Acknowledge Pic8259::acknowledge() {
  // The chip freezes IRR on the first INTA and picks the highest unmasked
  // request; a request that fell in between leaves nothing to pick, and
  // the chip answers with level 7 without setting ISR.
  int request = highest(static_cast<uint8_t>(irr() & ~imr_));
  if (request < 0 || !interruptOutput())
    return {kSpuriousLevel, true};
  uint8_t bit = static_cast<uint8_t>(1u << request);
  edges_ &= static_cast<uint8_t>(~bit);
  if (autoEoi_) {
    if (rotateInAutoEoi_)
      lowest_ = static_cast<uint8_t>(request);
  } else {
    isr_ |= bit;
  }
  return {static_cast<uint8_t>(request), false};
}

void Pic8259::setInput(uint8_t level, bool high) {
  uint8_t bit = static_cast<uint8_t>(1u << level);
  bool wasHigh = inputs_ & bit;
  if (high == wasHigh)
    return;
  if (high) {
    inputs_ |= bit;
    edges_ |= bit;
  } else {
    // The request latch is transparent: a request whose line falls before
    // the acknowledge is gone from IRR. The edge latch is cleared too, so
    // only a new rising edge asks again.
    inputs_ &= static_cast<uint8_t>(~bit);
    edges_ &= static_cast<uint8_t>(~bit);
  }
}

uint8_t Pic8259::read(bool a0) {
  if (a0)
    return imr_;
  if (pollPending_) {
    // Poll mode: this read is the acknowledge.
    pollPending_ = false;
    Acknowledge ack = acknowledge();
    return ack.spurious ? 0 : static_cast<uint8_t>(kPollInterrupt | ack.level);
  }
  return readIsr_ ? isr_ : irr();
}

void Pic8259::write(bool a0, uint8_t value) {
  if (a0) {
    writeData(value);
  } else {
    writeCommand(value);
  }
}

void Pic8259::writeCommand(uint8_t value) {
  if (value & kIcw1) {
    // ICW1: the edge-sense latches are reset (a line must go low and high
    // again to request), IMR is cleared, IR7 gets the lowest priority,
    // special mask mode is cleared and reads return IRR. The data sheet
    // does not say what happens to ISR; we clear it, which is what a
    // driver reinitializing the chip expects.
    edges_ = 0;
    imr_ = 0;
    isr_ = 0;
    lowest_ = 7;
    specialMask_ = false;
    readIsr_ = false;
    pollPending_ = false;
    levelTriggered_ = value & kIcw1LevelTriggered;
    single_ = value & kIcw1Single;
    needIcw4_ = value & kIcw1NeedIcw4;
    if (!needIcw4_) {
      autoEoi_ = false;
      rotateInAutoEoi_ = false;
    }
    expect_ = Expect::Icw2;
    return;
  }
  // An OCW2 or OCW3 in the middle of initialization is taken as written;
  // the initialization sequence goes on at the data port.
  if ((value & kCommandSelectMask) == kOcw3) {
    if (value & kOcw3SpecialMaskEnable)
      specialMask_ = value & kOcw3SpecialMask;
    if (value & kOcw3Poll) {
      pollPending_ = true;
    } else if (value & kOcw3ReadRegister) {
      readIsr_ = value & kOcw3ReadIsrSelect;
    }
    return;
  }
  if ((value & kCommandSelectMask) == kOcw2)
    writeOcw2(value);
}

void Pic8259::writeOcw2(uint8_t value) {
  uint8_t level = value & kOcw2LevelMask;
  switch (value & kOcw2CommandMask) {
    case kNonSpecificEoi: {
      int inService = highest(isr_);
      if (inService >= 0)
        endOfInterrupt(static_cast<uint8_t>(inService), false);
      break;
    }
    case kNonSpecificEoi | kOcw2Rotate: {
      int inService = highest(isr_);
      if (inService >= 0)
        endOfInterrupt(static_cast<uint8_t>(inService), true);
      break;
    }
    case kNonSpecificEoi | kOcw2Specific:
      endOfInterrupt(level, false);
      break;
    case kNonSpecificEoi | kOcw2Specific | kOcw2Rotate:
      endOfInterrupt(level, true);
      break;
    case kOcw2SetPriority:
      lowest_ = level;
      break;
    case kOcw2RotateInAutoEoiSet:
      rotateInAutoEoi_ = true;
      break;
    case kOcw2RotateInAutoEoiClear:
      rotateInAutoEoi_ = false;
      break;
    case kOcw2NoOperation:
    default:
      break;
  }
}

void Pic8259::endOfInterrupt(uint8_t level, bool rotate) {
  isr_ &= static_cast<uint8_t>(~(1u << level));
  if (rotate)
    lowest_ = level;
}

void Pic8259::writeData(uint8_t value) {
  switch (expect_) {
    case Expect::Icw2:
      // The vector base: the simulated processor has no vector table, so
      // it is not kept.
      expect_ = single_ ? (needIcw4_ ? Expect::Icw4 : Expect::Ocw) : Expect::Icw3;
      return;
    case Expect::Icw3:
      icw3_ = value;
      expect_ = needIcw4_ ? Expect::Icw4 : Expect::Ocw;
      return;
    case Expect::Icw4:
      // 8086 mode, buffered mode and special fully nested mode make no
      // difference to a processor that services interrupts at once.
      autoEoi_ = value & kIcw4AutoEoi;
      expect_ = Expect::Ocw;
      return;
    case Expect::Ocw:
      imr_ = value;  // OCW1
      return;
  }
}

}  // namespace zeltra::sim
