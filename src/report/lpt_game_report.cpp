#include "report/lpt_game_report.h"

#include "hw/board_ports.h"
#include "report/cp866.h"

namespace zeltra {

namespace {

// Any value fires the game port's one-shots; the axis bits then read 1.
constexpr uint8_t kGamePortTrigger = 0x00;

struct ParallelPort {
  uint16_t base;
  const char* found;
  const char* absent;
};

}  // namespace

void printParallelAndGamePorts(PortIo& io, ReportWriter& out) {
  const ParallelPort ports[] = {
      {kLpt1Base, CP866("LPT1 обнаружен"), CP866("LPT1 отсутствует")},
      {kLpt2Base, CP866("LPT2 обнаружен"), CP866("LPT2 отсутствует")},
      {kLpt3Base, CP866("LPT3 обнаружен"), CP866("LPT3 отсутствует")},
  };
  out.text(CP866("-- LPT --"));
  out.endLine();
  // A port that reads other than the floating bus has a device answering.
  for (const ParallelPort& port : ports) {
    bool answers = io.inByte(port.base + kLptStatusOffset) != kFloatingBus;
    out.text(answers ? port.found : port.absent);
    out.endLine();
  }

  bool gamePort = false;
  for (uint8_t tries = 0; tries < kGamePortTries && !gamePort; ++tries) {
    io.outByte(kGamePort, kGamePortTrigger);
    gamePort = io.inByte(kGamePort) != kFloatingBus;
  }
  out.text(gamePort ? CP866("Game port обнаружен") : CP866("Game port отсутствует"));
  out.endLine();
}

}  // namespace zeltra
