#include "access_log.h"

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

}  // namespace zeltra::test
