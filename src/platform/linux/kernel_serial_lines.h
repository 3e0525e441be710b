// The ttyS lines of the kernel's 8250 serial driver that sit on I/O ports,
// from /proc/tty/driver/serial:
//
//   serinfo:1.0 driver revision:
//   0: uart:16550A port:000003F8 irq:4 tx:0 rx:0 RTS|CTS|DTR|DSR|CD
//   1: uart:unknown port:000002F8 irq:3
//
// and from sysfs, /sys/class/tty/ttySn/{port,type,io_type,dev}. A line whose
// UART type is unknown has no UART behind it as far as the driver knows
// (none found, or detached with `setserial /dev/ttySn uart none`): the
// driver does not touch its ports, so it is left out.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

struct SerialLine {
  unsigned line;  // n of ttySn
  uint16_t base;  // first I/O port
  dev_t device;   // device number of /dev/ttySn
  std::string name() const { return "ttyS" + std::to_string(line); }
};

// Device number of ttySn when sysfs does not give it: major 4, minor 64 + n.
dev_t defaultSerialDevice(unsigned line);

// The lines of /proc/tty/driver/serial with a known UART on I/O ports; their
// device numbers are the default ones.
std::vector<SerialLine> parseProcSerial(std::string_view text);

// Every ttyS line with a known UART on I/O ports, from both sources, and
// whether either could be read: sysfs listed, or /proc/tty/driver/serial
// read with its header line. Neither means the lines are not known.
struct KernelSerialLines {
  std::vector<SerialLine> lines;
  bool seen;
};
KernelSerialLines kernelSerialLines(const SystemFiles& files);

}  // namespace zeltra::linux_host
