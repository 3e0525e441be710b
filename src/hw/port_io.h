// The one seam between the diagnostic and the machine: byte-wide I/O port
// access, and stretches that run uninterrupted. Every platform (the simulated
// PC, Linux with direct port access, DOS in real mode, the bare BIOS)
// supplies an implementation.
#pragma once

#include <stdint.h>

namespace zeltra {

class PortIo {
 public:
  // Reads one byte from an I/O port. A port where nothing answers returns
  // whatever the bus delivers; deciding what that means is the caller's job.
  virtual uint8_t inByte(uint16_t port) = 0;

  // Writes one byte to an I/O port.
  virtual void outByte(uint16_t port, uint8_t value) = 0;

 protected:
  ~PortIo() = default;

 private:
  friend class UninterruptedSection;

  // Begins a stretch that nothing interrupts: where the processor allows it,
  // clears its interrupt flag (cli); where it does not (a Linux process),
  // keeps everything else off the processor as far as the platform can. Only
  // UninterruptedSection calls these, once per outermost section.
  virtual void beginUninterrupted() = 0;

  // Ends the stretch: sets the interrupt flag again (sti), or gives the
  // processor back.
  virtual void endUninterrupted() = 0;

  // Sections open on this PortIo: only the outermost one begins and ends.
  uint8_t openSections_ = 0;
};

// For its lifetime the code runs uninterrupted: no interrupt handler and no
// other program gets in between its port accesses. The real-mode platforms
// clear the processor's interrupt flag, the simulated PC its own flag, and a
// Linux process, which may not, runs at the top real-time priority, where
// only the kernel's own interrupt handlers still get in. The end comes with
// the scope, so no return can leave a stretch open; a section inside another
// leaves the stretch to the outer one.
class UninterruptedSection {
 public:
  // Begins the stretch, unless a section on `io` is already open.
  explicit UninterruptedSection(PortIo& io);

  // Ends the stretch if this is the outermost section.
  ~UninterruptedSection();

  UninterruptedSection(const UninterruptedSection&) = delete;
  UninterruptedSection& operator=(const UninterruptedSection&) = delete;

 private:
  PortIo& io_;
};

// Writes `count` bytes (0, 1, 2, ... modulo 256) to the delay port 0xEB: a
// pause made of bus cycles alone, with no time base.
void ioDelay(PortIo& io, uint16_t count);

}  // namespace zeltra
