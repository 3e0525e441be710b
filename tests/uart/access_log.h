// Builders of the access sequences the UART probes perform, and questions to
// ask of a recorded one, so that a test can state what an order protects in
// the hardware's own terms rather than retype the order itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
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

// ---- Questions about a recorded log ----------------------------------------

// Says whether an access is one that a question looks for.
using AccessMatch = std::function<bool(const Access&)>;

// Reads of `port`, whatever they returned.
AccessMatch readOf(uint16_t port);
// Writes to `port`, whatever they wrote.
AccessMatch writeTo(uint16_t port);
// Writes of `value` to `port`.
AccessMatch writeOf(uint16_t port, uint8_t value);
// Writes to `port` with every bit of `bits` set.
AccessMatch writeSetting(uint16_t port, uint8_t bits);

// The index of the first access from `from` on that matches, or log.size().
size_t firstIndex(const AccessLog& log, const AccessMatch& match, size_t from = 0);
// The index of the last access that matches, or log.size().
size_t lastIndex(const AccessLog& log, const AccessMatch& match);
// The indices of every access that matches, in order.
std::vector<size_t> indicesOf(const AccessLog& log, const AccessMatch& match);

// The value `port` holds just before access `at`: the last write to it
// before then; nothing when it was not written before then.
std::optional<uint8_t> writtenBefore(const AccessLog& log, uint16_t port, size_t at);

// The ports among `ports` whose last write differs from their first read,
// each named with both values: empty when every register written was put
// back as the log first found it. A port read but never written passes.
std::vector<std::string> notPutBack(const AccessLog& log, std::initializer_list<uint16_t> ports);

}  // namespace zeltra::test
