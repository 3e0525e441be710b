// Which I/O ports a run of the diagnostic touches, and how a Linux process
// gains the right to touch them: ioperm() sets bits in the process's I/O
// permission bitmap, iopl(3) opens the whole port space.
#pragma once

#include <stdint.h>

#include <vector>

#include "base/port_table.h"

namespace zeltra::linux_host {

// A run of consecutive ports, first to first + count - 1.
struct PortRange {
  uint16_t first;
  uint32_t count;

  bool operator==(const PortRange&) const = default;
};

// The ports every run touches whatever the port list says, kRunBoardPorts
// (hw/board_ports.h), as ranges: sorted, adjacent ports merged.
std::vector<PortRange> boardPortRanges();

// The board ports plus offsets RBR to MSR of every listed base up to
// kHighestUartBase; a higher base is never touched by the diagnostic.
// Sorted, adjacent and overlapping ranges merged.
std::vector<PortRange> runPortRanges(const PortTable& table);

// True when a range reaches above 0x3FF: kernels before 2.6.8 let ioperm()
// reach no further, so iopl(3) is asked for instead.
bool needsIoPrivilegeLevel(const std::vector<PortRange>& ranges);

// Why access to the ports was refused.
enum class AccessRefusal {
  None,
  NotRoot,         // the process lacks CAP_SYS_RAWIO and is not root
  MissingRawIo,    // root, but without CAP_SYS_RAWIO (a container, a capability drop)
  KernelLockdown,  // the kernel is locked down (Secure Boot), which forbids ioperm and iopl
  Unsupported,     // the kernel has no ioperm (built without it, or not x86)
};

// Grants access to exactly these ranges: ioperm() for the ports up to 0x3FF
// and, only when a range reaches above them, iopl(3). Touches no port.
AccessRefusal grantPortAccess(const std::vector<PortRange>& ranges);

// One line (ending in a newline) that names the cause of a refusal and what to do.
const char* refusalMessage(AccessRefusal refusal);

}  // namespace zeltra::linux_host
