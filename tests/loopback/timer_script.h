// Scripting the interval timer on a ScriptedPortIo: the accesses of a start
// and of one polling turn, and tick readings queued as channel 2 counts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "scripted_port_io.h"

namespace zeltra::test {

// Port 0x61 as the scripts answer it.
inline constexpr uint8_t kScriptedSystemControl = 0x00;

// The channel 2 count that reads as `ticks` elapsed.
inline uint16_t countFor(uint16_t ticks) {
  return static_cast<uint16_t>(0u - ticks);
}

// Queues tick readings, in order, as latched low and high count bytes.
inline void queueTicks(ScriptedPortIo& io, std::initializer_list<uint16_t> ticks) {
  std::vector<uint8_t> bytes;
  for (uint16_t t : ticks) {
    bytes.push_back(static_cast<uint8_t>(countFor(t) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(countFor(t) >> 8));
  }
  io.queue(0x42, bytes);
}

inline void append(std::vector<Access>& to, const std::vector<Access>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// startIntervalTimer with port 0x61 answering kScriptedSystemControl.
inline std::vector<Access> timerStart() {
  return {in(0x61, kScriptedSystemControl),
          out(0x61, kScriptedSystemControl & 0xFC),
          out(0x43, 0xB8),
          out(0x42, 0x00),
          out(0x42, 0x00),
          in(0x61, kScriptedSystemControl),
          out(0x61, kScriptedSystemControl | 0x01)};
}

// elapsedTicks reading `ticks`.
inline std::vector<Access> tickReading(uint16_t ticks) {
  return {out(0x43, 0x80), in(0x42, static_cast<uint8_t>(countFor(ticks) & 0xFF)),
          in(0x42, static_cast<uint8_t>(countFor(ticks) >> 8))};
}

// One turn of a timed wait: the register, then the tick count.
inline std::vector<Access> waitTurn(uint16_t port, uint8_t value, uint16_t ticks) {
  std::vector<Access> turn = {in(port, value)};
  append(turn, tickReading(ticks));
  return turn;
}

}  // namespace zeltra::test
