#include "report/loopback_report.h"

namespace zeltra {

void printSharedIrqSection(ReportWriter&, const PortTable&) {}

void printLoopbackSection(ReportWriter&, const PortTable&) {}

}  // namespace zeltra
