// ZELTRA.BIN: the diagnostic on a PC booted from zeltra.img, with the BIOS's
// services only.

#include "base/platform.h"
#include "platform/bios/bios_disk.h"
#include "platform/bios/bios_port_list_file.h"
#include "platform/bios/bios_run_control.h"
#include "platform/bios/bios_services.h"
#include "platform/bios/cp866_font.h"
#include "platform/bios/fat12_volume.h"
#include "platform/bios/report_log.h"
#include "platform/bios/vga_console.h"
#include "platform/x86/run_on_metal.h"

// The drive the BIOS booted from, as the boot sector passed it in DL.
extern "C" uint8_t zeltraBootDrive;

// Called by the startup code with .bss zeroed and the stack set up.
extern "C" [[noreturn]] void zeltraMain();

extern "C" void zeltraMain() {
  using namespace zeltra;
  bios::setTextMode();
  bios::loadFont(bios::kCp866Font);
  bios::hideCursor();

  bios::ReportLog log;
  bios::VgaConsole console(log);
  bios::BiosDisk disk(zeltraBootDrive);
  bios::Fat12Volume volume(disk);
  bios::BiosPortListFile portList(volume);
  bios::BiosRunControl control(console, log, volume);
  // The BIOS programmed both controllers at power-on and nothing else owns
  // them after the run: the masks end as a PC BIOS sets them.
  control.endRun(x86::runOnTheMetal(console, portList, control, FinalControllerState::BiosMasks));
}
