// Whether the ports in the list may be probed next to a running kernel. A
// listed base is refused when its eight registers
//   - fall in a region of /proc/ioports that something other than a serial
//     driver has claimed (the interrupt controller at 20, PCI configuration
//     at CF8, a parallel port...): writing there can hang the machine, and
//     --force does not change that;
//   - belong to a ttyS line of the kernel's serial driver that is in use: the
//     kernel console, the kernel debugger's link (kgdboc), or a file some
//     process holds open on it. The run would reprogram a UART that a getty,
//     a modem daemon or the kernel itself is driving; --force accepts that.
// The fixed ports every run touches (interrupt controllers, timer, port 61,
// the delay port, the parallel status and game ports) are not checked: the
// diagnostic uses them by design.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "base/port_table.h"
#include "platform/linux/io_port_claims.h"
#include "platform/linux/kernel_serial_lines.h"
#include "platform/linux/serial_line_users.h"
#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

// The registers of a UART at a base: offsets 0 to 7.
inline constexpr uint16_t kUartRegisterCount = 8;

// A listed port on a ttyS line that is in use.
struct BusyPort {
  PortIndex index;
  uint16_t base;
  SerialLine line;
  std::vector<LineUser> users;
};

// A listed port whose registers fall in a region claimed by another device.
struct ForeignPort {
  PortIndex index;
  uint16_t base;
  IoRegion region;
};

struct PortSafety {
  std::vector<BusyPort> busy;
  std::vector<ForeignPort> foreign;
  // What could not be verified, each a sentence.
  std::vector<std::string> unchecked;
};

// Checks every listed base against the kernel's view, read through `files`.
// Reads files only; touches no port.
PortSafety checkListedPorts(const SystemFiles& files, const PortTable& listed);

// The lines for standard error that refuse the run and say what to do, or
// "" when it may go on. With `force`, ports in use and what could not be
// verified no longer refuse it; a foreign claim always does.
std::string refusalMessage(const PortSafety& safety, bool force);

// The warning printed when --force lets a run go on past ports in use, or
// "" when there was nothing to force.
std::string forcedWarning(const PortSafety& safety);

}  // namespace zeltra::linux_host
