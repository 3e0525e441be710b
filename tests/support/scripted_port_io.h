// A PortIo for tests that answers reads from a script and records every
// access in order, so a test can hold the exact sequence against the one the
// hardware needs.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "hw/port_io.h"

namespace zeltra::test {

struct Access {
  enum Kind : uint8_t { In, Out, Cli, Sti };
  Kind kind;
  uint16_t port = 0;
  uint8_t value = 0;

  bool operator==(const Access&) const = default;
};

// "in 3FB -> 03", "out 0EB <- 2C", "cli", "sti".
std::string describe(const Access& access);
std::string describe(const std::vector<Access>& accesses);

inline Access in(uint16_t port, uint8_t value) {
  return {Access::In, port, value};
}
inline Access out(uint16_t port, uint8_t value) {
  return {Access::Out, port, value};
}
inline Access cli() {
  return {Access::Cli};
}
inline Access sti() {
  return {Access::Sti};
}

class ScriptedPortIo : public PortIo {
 public:
  // Value read from a port with nothing scripted: a bus that answers nothing.
  explicit ScriptedPortIo(uint8_t floating = 0xFF) : floating_(floating) {}

  // Queues values that successive reads of `port` return, in order; once they
  // are used up the port answers with its fixed value, or the floating value.
  void queue(uint16_t port, std::vector<uint8_t> values);
  // The value every read of `port` returns once its queue is empty.
  void answer(uint16_t port, uint8_t value) { fixed_[port] = value; }

  uint8_t inByte(uint16_t port) override;
  void outByte(uint16_t port, uint8_t value) override;
  // An uninterrupted section's begin and end, logged as the cli and sti of a
  // real-mode PC.
  void beginUninterrupted() override;
  void endUninterrupted() override;

  const std::vector<Access>& accesses() const { return accesses_; }
  void clearAccesses() { accesses_.clear(); }
  bool interruptsEnabled() const { return interruptsEnabled_; }

 private:
  uint8_t floating_;
  bool interruptsEnabled_ = true;
  std::map<uint16_t, std::deque<uint8_t>> queued_;
  std::map<uint16_t, uint8_t> fixed_;
  std::vector<Access> accesses_;
};

}  // namespace zeltra::test
