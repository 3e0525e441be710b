#include "report/status_table.h"

namespace zeltra {

void printStatusTable(ReportWriter&, const PortTable&) {}

}  // namespace zeltra
