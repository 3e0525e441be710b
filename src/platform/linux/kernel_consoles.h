// Where the kernel writes its console: the consoles it has registered
// (/proc/consoles) and those its command line names (/proc/cmdline). The
// command line also names the early consoles, which write straight to a
// UART's I/O ports, beside the serial driver or without it:
//
//   console=ttyS0,115200n8               a line of the serial driver
//   console=uart8250,io,0x3f8,115200     the UART at an I/O address
//   earlycon=uart,io,0x2f8               an early console at an I/O address
//   earlycon                             the port the firmware's SPCR table names
//   earlyprintk=serial,ttyS0,9600,keep   x86's own early console
//
// Such a console has no device number, so /proc/consoles does not tie it to
// a line ("earlyser0"); only its parameter says where it writes.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

// A line of /proc/consoles:
//   ttyS0                -W- (EC p a)    4:64
struct ConsoleEntry {
  std::string name;
  dev_t device;
  bool preferred;  // flag C: the console that /dev/console opens
};

// The consoles of /proc/consoles that have a device number.
std::vector<ConsoleEntry> parseConsoles(std::string_view text);

// A console named on the kernel command line that writes to a UART.
struct BootConsole {
  std::string parameter;  // as written: "console=ttyS0,115200n8"
  std::string line;       // the serial driver's line it names ("ttyS0"), or ""
  uint16_t base;          // the UART's first I/O port when it names one, or 0
  bool fromFirmware;      // a bare earlycon: the port is the SPCR table's
};

// The consoles of a kernel command line that write to a UART on I/O ports;
// those in memory space and those on other devices are left out.
std::vector<BootConsole> parseBootConsoles(std::string_view commandLine);

// The I/O port of the console that an ACPI SPCR table names, or 0 when it
// is not such a table or names a port in memory space.
uint16_t spcrIoPort(std::string_view table);

struct KernelConsoles {
  std::vector<ConsoleEntry> registered;  // /proc/consoles
  std::vector<BootConsole> named;        // /proc/cmdline, a bare earlycon with its port
  std::vector<std::string> unseen;       // what could not be read, each a sentence
};

// Every console the kernel writes to, read through `files`.
KernelConsoles readKernelConsoles(const SystemFiles& files);

}  // namespace zeltra::linux_host
