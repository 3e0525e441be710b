// The wiring every platform that owns the processor shares: the diagnostic
// on the processor's own port instructions, with the platform's console,
// port-list file and break.
#pragma once

#include "app/run_diagnostic.h"
#include "base/platform.h"
#include "platform/x86/metal_port_io.h"

namespace zeltra::x86 {

// Runs the diagnostic once and returns its exit code; `controllersAtEnd` is
// the platform's own choice of what the interrupt controllers are left in.
inline uint8_t runOnTheMetal(Console& console, PortListFile& portList, RunControl& control,
                             FinalControllerState controllersAtEnd) {
  MetalPortIo io;
  Platform platform = {io, console, portList, control, controllersAtEnd};
  return runDiagnostic(platform);
}

}  // namespace zeltra::x86
