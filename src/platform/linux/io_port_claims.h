// /proc/ioports: the regions of the I/O port space that the kernel has given
// out, one per line, a child indented two blanks below its parent:
//
//   0000-0cf7 : PCI Bus 0000:00
//     0020-0021 : pic1
//     03f8-03ff : serial
//
// A bus window ("PCI Bus ...") only forwards addresses; the region that
// claims a port is the innermost one that holds it.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace zeltra::linux_host {

struct IoRegion {
  uint32_t first;
  uint32_t last;
  std::string name;  // the driver or device that claimed it
  int depth;         // 0 at the top, one more for each enclosing region
};

// The regions of /proc/ioports in file order, and how many lines were not
// of the format (skipped): the kernel writes none such.
struct IoPortMap {
  std::vector<IoRegion> regions;
  size_t unreadLines;
};
IoPortMap parseIoPorts(std::string_view text);

// True when every region reads 0000-0000: the kernel shows the addresses
// only to a process with CAP_SYS_ADMIN.
bool addressesHidden(const std::vector<IoRegion>& regions);

// The innermost region that holds `port`, or -1 when none does.
int innermostRegion(const std::vector<IoRegion>& regions, uint32_t port);

// True for a bus window, which forwards addresses and claims none.
bool isBusWindow(const IoRegion& region);

// True for a region that a serial driver claimed ("serial", "serial(auto)").
bool isSerialClaim(const IoRegion& region);

}  // namespace zeltra::linux_host
