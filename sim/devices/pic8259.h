// One 8259A programmable interrupt controller: the request, in-service and
// mask registers, the initialization sequence (ICW1-ICW4), the operation
// command words (OCW1-OCW3) and the acknowledge cycle. Master and slave are
// two of these; PicPair wires them together and plays the processor.
#pragma once

#include <cstdint>

namespace zeltra::sim {

class Pic8259 {
 public:
  // The result of an acknowledge cycle: the level served, or the spurious
  // level 7 when the request went away before the acknowledge.
  struct Acknowledge {
    uint8_t level;
    bool spurious;
  };

  // Puts the chip in the state a PC BIOS leaves it in: initialized for
  // edge-triggered cascade operation, 8086 mode, reads of the command port
  // returning IRR. `cascadeWord` is ICW3 (master: a bit per slave input;
  // slave: its identity). Input levels are taken as they are, with no edge
  // armed, as after ICW1.
  void reset(uint8_t cascadeWord, uint8_t inputLevels);

  // A read of the command port (A0 = 0) or the data port (A0 = 1).
  uint8_t read(bool a0);
  // A write of the command port (A0 = 0) or the data port (A0 = 1).
  void write(bool a0, uint8_t value);

  // The level of input IRn changed. A rising edge arms the request.
  void setInput(uint8_t level, bool high);

  // The INT output: an unmasked request of higher priority than everything
  // in service.
  bool interruptOutput() const;

  // The first INTA pulse: the highest-priority request moves from IRR to ISR.
  Acknowledge acknowledge();

  uint8_t irr() const { return levelTriggered_ ? inputs_ : static_cast<uint8_t>(inputs_ & edges_); }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }
  uint8_t inputs() const { return inputs_; }
  uint8_t cascadeWord() const { return icw3_; }
  bool singleMode() const { return single_; }
  bool initializing() const { return expect_ != Expect::Ocw; }

  // Sets the mask directly, as the BIOS left it (no bus cycle).
  void setMask(uint8_t mask) { imr_ = mask; }

 private:
  enum class Expect : uint8_t { Icw2, Icw3, Icw4, Ocw };

  void writeCommand(uint8_t value);
  void writeData(uint8_t value);
  void writeOcw2(uint8_t value);
  // Priority rank of a level: 0 highest, 7 lowest, after rotation.
  uint8_t rank(uint8_t level) const { return static_cast<uint8_t>((level - lowest_ + 7) & 7); }
  // The highest-priority level set in `bits`, or -1.
  int highest(uint8_t bits) const;
  // Clears the in-service bit of `level`; rotation makes it the lowest priority.
  void endOfInterrupt(uint8_t level, bool rotate);

  uint8_t inputs_ = 0;  // IR0-IR7 levels
  uint8_t edges_ = 0;   // edge-sense latches armed by a rising edge
  uint8_t isr_ = 0;
  uint8_t imr_ = 0;
  uint8_t icw3_ = 0;
  uint8_t lowest_ = 7;  // level with the lowest priority
  bool levelTriggered_ = false;
  bool single_ = false;
  bool needIcw4_ = false;
  bool autoEoi_ = false;
  bool rotateInAutoEoi_ = false;
  bool specialMask_ = false;
  bool readIsr_ = false;
  bool pollPending_ = false;
  Expect expect_ = Expect::Ocw;
};

}  // namespace zeltra::sim
