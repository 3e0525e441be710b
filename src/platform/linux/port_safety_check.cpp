#include "platform/linux/port_safety_check.h"

#include <algorithm>
#include <cstdio>

#include "hw/uart_registers.h"
#include "platform/linux/fixed_port_ranges.h"

namespace zeltra::linux_host {

namespace {

// PCI class code 07: communication controller; subclass 00 serial, 02 multiport.
constexpr unsigned long kPciSerialClass = 0x0700;
constexpr unsigned long kPciMultiportSerialClass = 0x0702;

std::string hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

std::string comName(PortIndex index, uint16_t base) {
  return "COM" + std::to_string(index) + " at " + hex4(base);
}

// A region named by a PCI address ("0000:05:00.0") is a card's own address
// range; a serial card's is its UARTs', even with no driver bound to it.
bool isPciSerialCard(const SystemFiles& files, const IoRegion& region) {
  auto text = files.firstLine("/sys/bus/pci/devices/" + region.name + "/class");
  unsigned long classCode = 0;
  if (!text || !parseNumber(*text, 16, classCode))
    return false;
  unsigned long subclass = classCode >> 8;  // the low byte is the programming interface
  return subclass == kPciSerialClass || subclass == kPciMultiportSerialClass;
}

bool overlaps(uint16_t base, uint16_t otherBase) {
  for (uint16_t k = 0; k < kUartRegisterCount; ++k) {
    uint16_t port = static_cast<uint16_t>(base + k);
    if (static_cast<uint16_t>(port - otherBase) < kUartRegisterCount)
      return true;
  }
  return false;
}

bool listedOverlaps(const PortTable& listed, uint16_t otherBase) {
  for (PortIndex i = 1; i <= listed.count && i <= kMaxPorts; ++i) {
    if (overlaps(listed.ports[i].base, otherBase))
      return true;
  }
  return false;
}

// Why the claims of /proc/ioports cannot be relied on, or "" when they can.
std::string whyClaimsUnseen(const std::optional<std::string>& text, const IoPortMap& map) {
  if (!text)
    return "/proc/ioports cannot be read (is /proc mounted?)";
  if (map.unreadLines > 0)
    return "/proc/ioports has lines that are not in the kernel's format";
  if (map.regions.empty())
    return "/proc/ioports is empty";
  if (addressesHidden(map.regions))
    return "/proc/ioports shows no addresses to this process";
  return "";
}

// The innermost claim of another device on one of a base's registers.
std::optional<IoRegion> claimOn(const SystemFiles& files, const std::vector<IoRegion>& regions,
                                uint16_t base) {
  // The same 16-bit arithmetic as the run's: a base near FFFF wraps to 0.
  for (uint16_t k = 0; k < kUartRegisterCount; ++k) {
    int found = innermostRegion(regions, static_cast<uint16_t>(base + k));
    if (found < 0)
      continue;
    const IoRegion& region = regions[static_cast<size_t>(found)];
    if (!isBusWindow(region) && !isSerialClaim(region) && !isPciSerialCard(files, region))
      return region;
  }
  return std::nullopt;
}

// The fixed ranges refuse a base whatever /proc shows; the claims of
// /proc/ioports refuse the others.
void checkClaims(const SystemFiles& files, const PortTable& listed, PortSafety& safety) {
  std::optional<std::string> text = files.read("/proc/ioports");
  IoPortMap map = parseIoPorts(text.value_or(""));
  std::string unseen = whyClaimsUnseen(text, map);
  if (!unseen.empty())
    safety.unchecked.push_back(unseen);
  for (PortIndex i = 1; i <= listed.count && i <= kMaxPorts; ++i) {
    uint16_t base = listed.ports[i].base;
    if (std::optional<IoRegion> region = fixedRegionReachedBy(base)) {
      safety.foreign.push_back({i, base, *region, true});
    } else if (unseen.empty()) {
      if (std::optional<IoRegion> claim = claimOn(files, map.regions, base))
        safety.foreign.push_back({i, base, *claim, false});
    }
  }
}

// One sentence for every process whose open files could not be seen.
std::string unseenProcesses(const std::vector<LineUser>& unseen) {
  constexpr size_t kNamed = 3;
  std::string text = "the open files of " + std::to_string(unseen.size()) +
                     (unseen.size() == 1 ? " process" : " processes") + " cannot be seen (pid ";
  for (size_t k = 0; k < unseen.size() && k < kNamed; ++k)
    text += (k == 0 ? "" : ", ") + std::to_string(unseen[k].pid) + " " + unseen[k].command;
  if (unseen.size() > kNamed)
    text += " and " + std::to_string(unseen.size() - kNamed) + " more";
  return text + ")";
}

bool hasLineAt(const std::vector<SerialLine>& lines, uint16_t base) {
  return std::any_of(lines.begin(), lines.end(),
                     [base](const SerialLine& line) { return line.base == base; });
}

// The busy entry of a listed base that no line of the serial driver holds.
BusyPort& portWithoutLine(PortSafety& safety, PortIndex index, uint16_t base) {
  for (BusyPort& port : safety.busy) {
    if (port.index == index && port.lineName.empty())
      return port;
  }
  return safety.busy.emplace_back(BusyPort{index, base, {}, {}});
}

void checkLines(const SystemFiles& files, const PortTable& listed, PortSafety& safety) {
  KernelSerialLines serial = kernelSerialLines(files);
  if (!serial.seen) {
    safety.unchecked.push_back(
        "the kernel's serial lines cannot be listed (/sys/class/tty cannot be read, and "
        "/proc/tty/driver/serial is missing or empty)");
  }
  KernelConsoles consoles = readKernelConsoles(files);
  safety.unchecked.insert(safety.unchecked.end(), consoles.unseen.begin(), consoles.unseen.end());

  std::vector<SerialLine> atStake;
  for (const SerialLine& line : serial.lines) {
    if (listedOverlaps(listed, line.base))
      atStake.push_back(line);
  }
  ProcessScan scan = scanProcesses(files, atStake, consoleLines(consoles, atStake));
  safety.unchecked.insert(safety.unchecked.end(), scan.blind.begin(), scan.blind.end());
  if (!scan.unseen.empty())
    safety.unchecked.push_back(unseenProcesses(scan.unseen));
  for (const SerialLine& line : atStake) {
    std::vector<LineUser> users = usersOf(files, consoles, line, scan);
    if (users.empty())
      continue;
    for (PortIndex i = 1; i <= listed.count && i <= kMaxPorts; ++i) {
      if (overlaps(listed.ports[i].base, line.base))
        safety.busy.push_back({i, listed.ports[i].base, line.name(), users});
    }
  }
  // An early console at an address where the driver has no line (the driver
  // is off, or it counts fewer lines) writes there all the same.
  for (const BootConsole& named : consoles.named) {
    if (named.base == 0 || hasLineAt(serial.lines, named.base))
      continue;
    for (PortIndex i = 1; i <= listed.count && i <= kMaxPorts; ++i) {
      if (overlaps(listed.ports[i].base, named.base)) {
        portWithoutLine(safety, i, listed.ports[i].base)
            .users.push_back({LineUser::Kind::Console, 0, {}, {}, named.parameter});
      }
    }
  }
}

bool isConsoleParameter(const std::string& parameter) {
  return parameter.rfind("console=", 0) == 0;
}

std::string describeUser(const LineUser& user) {
  switch (user.kind) {
    case LineUser::Kind::Console:
      return (isConsoleParameter(user.parameter) ? "it is the kernel console ("
                                                 : "the kernel's early console writes to it (") +
             user.parameter + ")";
    case LineUser::Kind::Debugger:
      return "the kernel debugger uses it (" + user.parameter + ")";
    case LineUser::Kind::Process:
      return "process " + std::to_string(user.pid) + " (" + user.command + ") " +
             (user.opened.empty() ? "has it as its controlling terminal"
                                  : "has " + user.opened + " open");
  }
  return "";
}

std::string busyLine(const BusyPort& port) {
  std::string text = "zeltra: " + comName(port.index, port.base) +
                     (port.lineName.empty() ? " is in use by the kernel: "
                                            : " is " + port.lineName +
                                                  " of the kernel's serial driver, and it is in "
                                                  "use: ");
  for (size_t k = 0; k < port.users.size(); ++k)
    text += (k == 0 ? "" : "; ") + describeUser(port.users[k]);
  return text + ".\n";
}

// The first busy line that this kind of user holds, or "".
std::string firstLineUsedBy(const PortSafety& safety, LineUser::Kind kind) {
  for (const BusyPort& port : safety.busy) {
    for (const LineUser& user : port.users) {
      if (user.kind == kind)
        return port.lineName;
    }
  }
  return "";
}

// The kernel parameters that make the busy ports consoles, each once.
std::string consoleParameters(const PortSafety& safety) {
  std::vector<std::string> parameters;
  for (const BusyPort& port : safety.busy) {
    for (const LineUser& user : port.users) {
      if (user.kind == LineUser::Kind::Console &&
          std::find(parameters.begin(), parameters.end(), user.parameter) == parameters.end())
        parameters.push_back(user.parameter);
    }
  }
  std::string text;
  for (size_t k = 0; k < parameters.size(); ++k)
    text += (k == 0 ? "" : " and ") + parameters[k];
  return text;
}

// What to do about each kind of user, once per kind.
std::string busyAdvice(const PortSafety& safety) {
  std::vector<std::string> ways;
  if (std::string line = firstLineUsedBy(safety, LineUser::Kind::Process); !line.empty()) {
    ways.push_back(
        "stop the program that has it open (a login prompt: systemctl stop serial-getty@" + line +
        ".service)");
  }
  if (std::string parameters = consoleParameters(safety); !parameters.empty())
    ways.push_back("boot without " + parameters);
  if (!firstLineUsedBy(safety, LineUser::Kind::Debugger).empty())
    ways.push_back("detach the kernel debugger (echo > /sys/module/kgdboc/parameters/kgdboc)");
  ways.push_back("take the address out of TALVIREN.CFG");
  std::string text = "zeltra: to free the port, ";
  for (size_t k = 0; k < ways.size(); ++k)
    text += (k == 0 ? "" : k + 1 == ways.size() ? "; or " : "; ") + ways[k];
  return text + ". --force runs anyway, and may disturb what uses the port (see zeltra(8)).\n";
}

std::string uncheckedLines(const PortSafety& safety) {
  std::string text;
  for (const std::string& what : safety.unchecked)
    text += "zeltra: cannot tell whether the listed ports are free: " + what + ".\n";
  return text;
}

}  // namespace

PortSafety checkListedPorts(const SystemFiles& files, const PortTable& listed) {
  PortSafety safety;
  checkClaims(files, listed, safety);
  checkLines(files, listed, safety);
  return safety;
}

std::string refusalMessage(const PortSafety& safety, bool force) {
  std::string text;
  bool fixed = false;
  bool claimed = false;
  for (const ForeignPort& port : safety.foreign) {
    text += "zeltra: " + comName(port.index, port.base) + " lies in " + hex4(port.region.first) +
            "-" + hex4(port.region.last) + ", which belongs to " + port.region.name +
            ", not to a serial port.\n";
    fixed = fixed || port.fixed;
    claimed = claimed || !port.fixed;
  }
  if (fixed) {
    text +=
        "zeltra: the ports of the devices every PC has are never probed, not even with --force: "
        "writing there can hang the machine. Correct TALVIREN.CFG.\n";
  }
  if (claimed) {
    text +=
        "zeltra: an address another device has claimed is never probed, not even with --force: "
        "writing there can hang the machine. Correct TALVIREN.CFG, or unload the driver that "
        "claims the address.\n";
  }
  if (force)
    return text.empty() ? text : text + "zeltra: nothing was touched.\n";
  for (const BusyPort& port : safety.busy)
    text += busyLine(port);
  if (!safety.busy.empty())
    text += busyAdvice(safety);
  text += uncheckedLines(safety);
  if (!safety.unchecked.empty()) {
    text +=
        "zeltra: run it as root on the PC itself, outside any container, with /proc and /sys "
        "mounted; or use --force (see zeltra(8)).\n";
  }
  return text.empty() ? text : text + "zeltra: nothing was touched.\n";
}

std::string forcedWarning(const PortSafety& safety) {
  std::string text;
  for (const BusyPort& port : safety.busy)
    text += busyLine(port);
  text += uncheckedLines(safety);
  return text.empty() ? text : text + "zeltra: --force: going on all the same.\n";
}

}  // namespace zeltra::linux_host
