#include "access_log.h"

#include <cstdio>

#include "hw/board_ports.h"
#include "hw/uart_registers.h"

namespace zeltra::test {

void append(AccessLog& log, const AccessLog& more) {
  log.insert(log.end(), more.begin(), more.end());
}

AccessLog delayWrites(uint16_t count) {
  AccessLog log;
  for (uint16_t k = 0; k < count; ++k)
    log.push_back(out(kIoDelayPort, static_cast<uint8_t>(k)));
  return log;
}

AccessLog accessesAt(const AccessLog& log, uint16_t base) {
  AccessLog selected;
  for (const Access& access : log) {
    bool isPort = access.kind == Access::In || access.kind == Access::Out;
    if (isPort && access.port >= base && access.port < base + 8)
      selected.push_back(access);
  }
  return selected;
}

void queueAnsweringUart(ScriptedPortIo& io, uint16_t base, uint8_t mcr, uint8_t lcr, uint8_t dll,
                        uint8_t dlm) {
  io.queue(reg(base, MCR), {mcr});
  io.queue(reg(base, LCR), {lcr, static_cast<uint8_t>(lcr | LCR_DLAB)});
  // DLM: as found, then the 0 of the probe write, then its complement.
  io.queue(reg(base, DLM), {dlm, 0x00, 0xFF});
  io.queue(reg(base, DLL), {dll, static_cast<uint8_t>(~dll)});
}

AccessMatch readOf(uint16_t port) {
  return [port](const Access& a) { return a.kind == Access::In && a.port == port; };
}

AccessMatch writeTo(uint16_t port) {
  return [port](const Access& a) { return a.kind == Access::Out && a.port == port; };
}

AccessMatch writeOf(uint16_t port, uint8_t value) {
  return [port, value](const Access& a) { return a == out(port, value); };
}

AccessMatch writeSetting(uint16_t port, uint8_t bits) {
  return [port, bits](const Access& a) {
    return a.kind == Access::Out && a.port == port && (a.value & bits) == bits;
  };
}

size_t firstIndex(const AccessLog& log, const AccessMatch& match, size_t from) {
  for (size_t k = from; k < log.size(); ++k) {
    if (match(log[k]))
      return k;
  }
  return log.size();
}

size_t lastIndex(const AccessLog& log, const AccessMatch& match) {
  for (size_t k = log.size(); k > 0; --k) {
    if (match(log[k - 1]))
      return k - 1;
  }
  return log.size();
}

std::vector<size_t> indicesOf(const AccessLog& log, const AccessMatch& match) {
  std::vector<size_t> found;
  for (size_t k = 0; k < log.size(); ++k) {
    if (match(log[k]))
      found.push_back(k);
  }
  return found;
}

std::optional<uint8_t> writtenBefore(const AccessLog& log, uint16_t port, size_t at) {
  std::optional<uint8_t> value;
  for (size_t k = 0; k < at && k < log.size(); ++k) {
    if (log[k].kind == Access::Out && log[k].port == port)
      value = log[k].value;
  }
  return value;
}

std::vector<std::string> notPutBack(const AccessLog& log, std::initializer_list<uint16_t> ports) {
  std::vector<std::string> problems;
  for (uint16_t port : ports) {
    size_t firstRead = firstIndex(log, readOf(port));
    size_t lastWrite = lastIndex(log, writeTo(port));
    if (lastWrite == log.size())
      continue;
    char text[64];
    if (firstRead == log.size()) {
      std::snprintf(text, sizeof text, "%03X written but never read", port);
      problems.push_back(text);
    } else if (log[lastWrite].value != log[firstRead].value) {
      std::snprintf(text, sizeof text, "%03X read %02X, last written %02X", port,
                    log[firstRead].value, log[lastWrite].value);
      problems.push_back(text);
    }
  }
  return problems;
}

}  // namespace zeltra::test
