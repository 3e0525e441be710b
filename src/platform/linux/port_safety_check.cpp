#include "platform/linux/port_safety_check.h"

#include <cstdio>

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

void checkClaims(const SystemFiles& files, const PortTable& listed, PortSafety& safety) {
  std::optional<std::string> text = files.read("/proc/ioports");
  if (!text) {
    safety.unchecked.push_back("/proc/ioports cannot be read (is /proc mounted?)");
    return;
  }
  std::vector<IoRegion> regions = parseIoPorts(*text);
  if (addressesHidden(regions)) {
    safety.unchecked.push_back("/proc/ioports shows no addresses to this process");
    return;
  }
  for (PortIndex i = 1; i <= listed.count && i <= kMaxPorts; ++i) {
    uint16_t base = listed.ports[i].base;
    // The same 16-bit arithmetic as the run's: a base near FFFF wraps to 0.
    for (uint16_t k = 0; k < kUartRegisterCount; ++k) {
      int found = innermostRegion(regions, static_cast<uint16_t>(base + k));
      if (found < 0)
        continue;
      const IoRegion& region = regions[static_cast<size_t>(found)];
      if (isBusWindow(region) || isSerialClaim(region) || isPciSerialCard(files, region))
        continue;
      safety.foreign.push_back({i, base, region});
      break;
    }
  }
}

void checkLines(const SystemFiles& files, const PortTable& listed, PortSafety& safety) {
  std::vector<SerialLine> atStake;
  for (const SerialLine& line : kernelSerialLines(files)) {
    for (PortIndex i = 1; i <= listed.count && i <= kMaxPorts; ++i) {
      if (overlaps(listed.ports[i].base, line.base)) {
        atStake.push_back(line);
        break;
      }
    }
  }
  ProcessScan scan = scanProcesses(files, atStake);
  for (const LineUser& user : scan.unseen) {
    safety.unchecked.push_back("the open files of process " + std::to_string(user.pid) + " (" +
                               user.command + ") cannot be seen");
  }
  for (const SerialLine& line : atStake) {
    std::vector<LineUser> users = usersOf(files, line, scan);
    if (users.empty())
      continue;
    for (PortIndex i = 1; i <= listed.count && i <= kMaxPorts; ++i) {
      if (overlaps(listed.ports[i].base, line.base))
        safety.busy.push_back({i, listed.ports[i].base, line, users});
    }
  }
}

std::string describeUser(const LineUser& user, const SerialLine& line) {
  switch (user.kind) {
    case LineUser::Kind::Console:
      return "it is the kernel console (console=" + line.name() + ")";
    case LineUser::Kind::Debugger:
      return "the kernel debugger uses it (kgdboc=" + line.name() + ")";
    case LineUser::Kind::Process:
      return "process " + std::to_string(user.pid) + " (" + user.command + ") has " +
             (user.opened.empty() ? "it" : user.opened) + " open";
  }
  return "";
}

std::string busyLine(const BusyPort& port) {
  std::string text = "zeltra: " + comName(port.index, port.base) + " is " + port.line.name() +
                     " of the kernel's serial driver, and it is in use: ";
  for (size_t k = 0; k < port.users.size(); ++k)
    text += (k == 0 ? "" : "; ") + describeUser(port.users[k], port.line);
  return text + ".\n";
}

// The first busy line that this kind of user holds, or "".
std::string firstLineUsedBy(const PortSafety& safety, LineUser::Kind kind) {
  for (const BusyPort& port : safety.busy) {
    for (const LineUser& user : port.users) {
      if (user.kind == kind)
        return port.line.name();
    }
  }
  return "";
}

// What to do about each kind of user, once per kind.
std::string busyAdvice(const PortSafety& safety) {
  std::vector<std::string> ways;
  if (std::string line = firstLineUsedBy(safety, LineUser::Kind::Process); !line.empty()) {
    ways.push_back(
        "stop the program that has it open (a login prompt: systemctl stop serial-getty@" + line +
        ".service)");
  }
  if (std::string line = firstLineUsedBy(safety, LineUser::Kind::Console); !line.empty())
    ways.push_back("boot without console=" + line);
  if (!firstLineUsedBy(safety, LineUser::Kind::Debugger).empty())
    ways.push_back("detach the kernel debugger (echo > /sys/module/kgdboc/parameters/kgdboc)");
  ways.push_back("take the address out of TALVIREN.CFG");
  std::string text = "zeltra: to free the port, ";
  for (size_t k = 0; k < ways.size(); ++k)
    text += (k == 0 ? "" : k + 1 == ways.size() ? "; or " : "; ") + ways[k];
  return text + ". --force runs anyway, and may disturb what uses the port (see zeltra(8)).\n";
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
  for (const ForeignPort& port : safety.foreign) {
    text += "zeltra: " + comName(port.index, port.base) + " lies in " + hex4(port.region.first) +
            "-" + hex4(port.region.last) + ", which belongs to " + port.region.name +
            ", not to a serial port.\n";
  }
  if (!safety.foreign.empty()) {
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
  for (const std::string& what : safety.unchecked) {
    text += "zeltra: cannot tell whether the listed ports are free: " + what +
            ". Run it as root on the PC itself, or use --force (see zeltra(8)).\n";
  }
  return text.empty() ? text : text + "zeltra: nothing was touched.\n";
}

std::string forcedWarning(const PortSafety& safety) {
  std::string text;
  for (const BusyPort& port : safety.busy)
    text += busyLine(port);
  for (const std::string& what : safety.unchecked)
    text += "zeltra: cannot tell whether the listed ports are free: " + what + ".\n";
  return text.empty() ? text : text + "zeltra: --force: going on all the same.\n";
}

}  // namespace zeltra::linux_host
