// Whether the ports in the list may be probed next to a running kernel. A
// listed base is refused when its eight registers
//   - reach into a range no serial port can have on a PC: the system board's
//     000-0FF and the PCI configuration ports (the core never touches them
//     on any platform), and the legacy devices every PC decodes whether a
//     driver claims them or not (fixed_port_ranges.h). --force does not
//     change that, nor does a /proc that cannot be read;
//   - fall in a region of /proc/ioports that something other than a serial
//     driver has claimed (a parallel port, ACPI registers, a PCI device):
//     writing there can hang the machine, and --force does not change that;
//   - belong to a UART that is in use: a ttyS line of the kernel's serial
//     driver held by a process, the kernel debugger's link (kgdboc), or a
//     port the kernel writes its console to, early consoles included. The
//     run would reprogram a UART that a getty, a modem daemon or the kernel
//     itself is driving; --force accepts that.
// What cannot be seen refuses the run as well, unless --force: the claims of
// /proc/ioports, the kernel's serial lines, its consoles and command line,
// and, when a listed base is a serial line, every process that could hold it.
// The fixed ports every run touches (interrupt controllers, timer, port 61,
// the delay port, the parallel status and game ports) are not checked: the
// diagnostic uses them by design.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "base/port_table.h"
#include "platform/linux/io_port_claims.h"
#include "platform/linux/kernel_consoles.h"
#include "platform/linux/kernel_serial_lines.h"
#include "platform/linux/serial_line_users.h"
#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

// A listed port on a UART that is in use.
struct BusyPort {
  PortIndex index;
  uint16_t base;
  std::string lineName;  // its ttyS line, or "" for an early console's port the driver lacks
  std::vector<LineUser> users;
};

// A listed port whose registers reach into what belongs to another device.
struct ForeignPort {
  PortIndex index;
  uint16_t base;
  IoRegion region;
  bool fixed;  // a range no serial port has on a PC, not a claim of /proc/ioports
};

struct PortSafety {
  std::vector<BusyPort> busy;
  std::vector<ForeignPort> foreign;
  // What could not be verified, one sentence for each kind of blind spot.
  std::vector<std::string> unchecked;
};

// Checks every listed base against the kernel's view, read through `files`.
// Reads files only; touches no port.
PortSafety checkListedPorts(const SystemFiles& files, const PortTable& listed);

// The lines for standard error that refuse the run and say what to do, or
// "" when it may go on. With `force`, ports in use and what could not be
// verified no longer refuse it; a foreign port always does.
std::string refusalMessage(const PortSafety& safety, bool force);

// The warning printed when --force lets a run go on past ports in use, or
// "" when there was nothing to force.
std::string forcedWarning(const PortSafety& safety);

}  // namespace zeltra::linux_host
