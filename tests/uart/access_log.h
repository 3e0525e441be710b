// Builders of the access sequences the UART probes must perform, so a test
// can state an expected order in the hardware's own terms.
#pragma once

#include <cstdint>
#include <vector>

#include "scripted_port_io.h"

namespace zeltra::test {

using AccessLog = std::vector<Access>;

inline uint16_t reg(uint16_t base, uint16_t offset) {
  return static_cast<uint16_t>(base + offset);
}

// Appends `more` to `log`.
void append(AccessLog& log, const AccessLog& more);

// The writes of ioDelay(count): 0, 1, ... modulo 256 to the delay port.
AccessLog delayWrites(uint16_t count);

// The accesses at ports base..base+7 only.
AccessLog accessesAt(const AccessLog& log, uint16_t base);

// Queues what a UART answers to one presence test: MCR, LCR and a divisor
// latch whose DLM reads `dlm` before the probe write.
void queueAnsweringUart(ScriptedPortIo& io, uint16_t base, uint8_t mcr, uint8_t lcr, uint8_t dll,
                        uint8_t dlm);

}  // namespace zeltra::test
