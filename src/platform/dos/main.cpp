// ZELTRA.COM: the diagnostic on the DOS machine it runs on.

#include "base/platform.h"
#include "platform/dos/dos_console.h"
#include "platform/dos/dos_port_list_file.h"
#include "platform/dos/dos_run_control.h"
#include "platform/x86/run_on_metal.h"

// Called by the startup code with .bss zeroed and the stack set up.
extern "C" [[noreturn]] void zeltraMain();

extern "C" void zeltraMain() {
  using namespace zeltra;
  dos::installBreakAndCriticalErrorHandlers();

  dos::DosConsole console;
  dos::DosPortListFile portList;
  dos::DosRunControl control;
  // DOS runs on the controllers as the BIOS programmed them, and the program
  // owns the PC until it exits: the masks end as a PC BIOS sets them.
  control.endRun(x86::runOnTheMetal(console, portList, control, FinalControllerState::BiosMasks));
}
