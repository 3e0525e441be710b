#include "report/lpt_game_report.h"

namespace zeltra {

void printParallelAndGamePorts(PortIo&, ReportWriter&) {}

}  // namespace zeltra
