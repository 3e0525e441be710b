#include "scripted_port_io.h"

#include <cstdio>

namespace zeltra::test {

std::string describe(const Access& access) {
  char text[32];
  switch (access.kind) {
    case Access::In:
      std::snprintf(text, sizeof text, "in %03X -> %02X", access.port, access.value);
      break;
    case Access::Out:
      std::snprintf(text, sizeof text, "out %03X <- %02X", access.port, access.value);
      break;
    case Access::Cli:
      return "cli";
    case Access::Sti:
      return "sti";
  }
  return text;
}

std::string describe(const std::vector<Access>& accesses) {
  std::string text;
  for (const Access& access : accesses) {
    text += describe(access);
    text += '\n';
  }
  return text;
}

void ScriptedPortIo::queue(uint16_t port, std::vector<uint8_t> values) {
  auto& pending = queued_[port];
  pending.insert(pending.end(), values.begin(), values.end());
}

uint8_t ScriptedPortIo::inByte(uint16_t port) {
  uint8_t value = floating_;
  auto queued = queued_.find(port);
  if (queued != queued_.end() && !queued->second.empty()) {
    value = queued->second.front();
    queued->second.pop_front();
  } else if (auto fixed = fixed_.find(port); fixed != fixed_.end()) {
    value = fixed->second;
  }
  accesses_.push_back(in(port, value));
  return value;
}

void ScriptedPortIo::outByte(uint16_t port, uint8_t value) {
  accesses_.push_back(out(port, value));
}

void ScriptedPortIo::beginUninterrupted() {
  interruptsEnabled_ = false;
  accesses_.push_back(cli());
}

void ScriptedPortIo::endUninterrupted() {
  interruptsEnabled_ = true;
  accesses_.push_back(sti());
}

}  // namespace zeltra::test
