// ZELTRA.COM: the diagnostic on the DOS machine it runs on.

#include "app/run_diagnostic.h"
#include "base/platform.h"
#include "platform/dos/dos_console.h"
#include "platform/dos/dos_port_list_file.h"
#include "platform/dos/dos_run_control.h"
#include "platform/dos/dos_services.h"
#include "platform/x86/metal_port_io.h"

// Called by the startup code with .bss zeroed and the stack set up.
extern "C" [[noreturn]] void zeltraMain();

extern "C" void zeltraMain() {
  using namespace zeltra;
  dos::installBreakAndCriticalErrorHandlers();

  x86::MetalPortIo io;
  dos::DosConsole console;
  dos::DosPortListFile portList;
  dos::DosRunControl control;
  Platform platform = {io, console, portList, control, FinalControllerState::BiosMasks};
  dos::exitProcess(runDiagnostic(platform));
}
