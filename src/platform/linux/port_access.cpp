#include "platform/linux/port_access.h"

#include <errno.h>
#include <sys/io.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <fstream>
#include <string>

#include "hw/board_ports.h"
#include "hw/uart_registers.h"

namespace zeltra::linux_host {

namespace {

constexpr uint32_t kPortSpace = 0x10000;
// ioperm() has always covered ports 0 to 0x3FF; above that iopl(3) is used.
constexpr uint32_t kIopermLimit = 0x400;
constexpr int kFullIoPrivilege = 3;
constexpr char kLockdownFile[] = "/sys/kernel/security/lockdown";

using PortSet = std::bitset<kPortSpace>;

void addBoardPorts(PortSet& ports) {
  for (uint16_t port : kRunBoardPorts)
    ports.set(port);
}

std::vector<PortRange> toRanges(const PortSet& ports) {
  std::vector<PortRange> ranges;
  uint32_t port = 0;
  while (port < kPortSpace) {
    if (!ports.test(port)) {
      ++port;
      continue;
    }
    uint32_t first = port;
    while (port < kPortSpace && ports.test(port))
      ++port;
    ranges.push_back({static_cast<uint16_t>(first), port - first});
  }
  return ranges;
}

// The lockdown file lists the modes with the active one in brackets:
// "none [integrity] confidentiality".
bool kernelLockedDown() {
  std::ifstream file(kLockdownFile);
  std::string modes;
  if (!std::getline(file, modes))
    return false;
  return modes.find("[none]") == std::string::npos && modes.find('[') != std::string::npos;
}

AccessRefusal refusalFor(int error) {
  if (error == ENOSYS)
    return AccessRefusal::Unsupported;
  if (kernelLockedDown())
    return AccessRefusal::KernelLockdown;
  if (geteuid() != 0)
    return AccessRefusal::NotRoot;
  return AccessRefusal::MissingRawIo;
}

}  // namespace

std::vector<PortRange> boardPortRanges() {
  PortSet ports;
  addBoardPorts(ports);
  return toRanges(ports);
}

std::vector<PortRange> runPortRanges(const PortTable& table) {
  PortSet ports;
  addBoardPorts(ports);
  for (PortIndex i = 1; i <= table.count && i <= kMaxPorts; ++i) {
    // The diagnostic never touches a base whose registers would pass 0xFFFF.
    uint16_t base = table.ports[i].base;
    if (base > kHighestUartBase)
      continue;
    for (uint16_t offset = RBR; offset <= MSR; ++offset)
      ports.set(base + offset);
  }
  return toRanges(ports);
}

bool needsIoPrivilegeLevel(const std::vector<PortRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [](const PortRange& r) { return r.first + r.count > kIopermLimit; });
}

AccessRefusal grantPortAccess(const std::vector<PortRange>& ranges) {
  for (const PortRange& range : ranges) {
    if (range.first >= kIopermLimit)
      continue;
    unsigned long count = std::min<uint32_t>(range.count, kIopermLimit - range.first);
    if (ioperm(range.first, count, 1) != 0)
      return refusalFor(errno);
  }
  if (needsIoPrivilegeLevel(ranges) && iopl(kFullIoPrivilege) != 0)
    return refusalFor(errno);
  return AccessRefusal::None;
}

const char* refusalMessage(AccessRefusal refusal) {
  switch (refusal) {
    case AccessRefusal::None:
      return "";
    case AccessRefusal::NotRoot:
      return "zeltra: no access to the I/O ports: direct port access needs root; run it as root "
             "(sudo zeltra).\n";
    case AccessRefusal::MissingRawIo:
      return "zeltra: no access to the I/O ports: the process lacks the CAP_SYS_RAWIO capability "
             "(a container or a capability drop); run it as root on the host itself.\n";
    case AccessRefusal::KernelLockdown:
      return "zeltra: no access to the I/O ports: the kernel is locked down (Secure Boot), which "
             "forbids direct port access; turn Secure Boot off in the firmware, or boot a kernel "
             "without lockdown, to run it.\n";
    case AccessRefusal::Unsupported:
      return "zeltra: no access to the I/O ports: this kernel was built without ioperm "
             "(CONFIG_X86_IOPL_IOPERM); boot a kernel that has it.\n";
  }
  return "";
}

}  // namespace zeltra::linux_host
