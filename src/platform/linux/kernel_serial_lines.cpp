#include "platform/linux/kernel_serial_lines.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <map>
#include <optional>

namespace zeltra::linux_host {

namespace {

constexpr unsigned kSerialMajor = 4;
constexpr unsigned kFirstSerialMinor = 64;
constexpr unsigned kPortIoType = 0;  // UPIO_PORT: registers in I/O port space
constexpr unsigned kUnknownUartType = 0;

// The value of `key:` among the blank-separated fields of a line.
std::string_view field(std::string_view line, std::string_view key) {
  size_t at = 0;
  while ((at = line.find(key, at)) != std::string_view::npos) {
    if (at == 0 || line[at - 1] == ' ') {
      std::string_view rest = line.substr(at + key.size());
      return rest.substr(0, rest.find(' '));
    }
    at += key.size();
  }
  return {};
}

// "4:64" as a device number.
bool parseDevice(std::string_view text, dev_t& device) {
  size_t colon = text.find(':');
  unsigned major = 0;
  unsigned minor = 0;
  if (colon == std::string_view::npos || !parseNumber(text.substr(0, colon), 10, major) ||
      !parseNumber(text.substr(colon + 1), 10, minor)) {
    return false;
  }
  device = makedev(major, minor);
  return true;
}

// The line from /sys/class/tty/<name>, when it is a known UART on I/O ports.
std::optional<SerialLine> sysfsLine(const SystemFiles& files, const std::string& name) {
  std::string dir = "/sys/class/tty/" + name + "/";
  auto port = files.firstLine(dir + "port");
  auto type = files.firstLine(dir + "type");
  // Kernels before io_type was shown had only port I/O for a non-zero port.
  auto ioType = files.firstLine(dir + "io_type").value_or("0");
  unsigned line = 0;
  uint16_t base = 0;
  unsigned typeNumber = kUnknownUartType;
  unsigned ioTypeNumber = kPortIoType;
  if (!parseNumber(std::string_view(name).substr(4), 10, line) || !port ||
      !parseNumber(*port, 16, base) || base == 0 || !type || !parseNumber(*type, 10, typeNumber) ||
      typeNumber == kUnknownUartType || !parseNumber(ioType, 10, ioTypeNumber) ||
      ioTypeNumber != kPortIoType) {
    return std::nullopt;
  }
  SerialLine found{line, base, defaultSerialDevice(line)};
  if (auto dev = files.firstLine(dir + "dev"))
    parseDevice(*dev, found.device);
  return found;
}

}  // namespace

dev_t defaultSerialDevice(unsigned line) {
  return makedev(kSerialMajor, kFirstSerialMinor + line);
}

std::vector<SerialLine> parseProcSerial(std::string_view text) {
  std::vector<SerialLine> lines;
  while (!text.empty()) {
    std::string_view row = takeLine(text);
    size_t colon = row.find(':');
    if (colon == std::string_view::npos)
      continue;
    std::string_view uart = field(row, "uart:");
    unsigned line = 0;
    uint16_t base = 0;
    // Memory-mapped lines show "mmio:0x..." instead of "port:".
    if (!parseNumber(row.substr(0, colon), 10, line) || uart.empty() || uart == "unknown" ||
        !parseNumber(field(row, "port:"), 16, base) || base == 0) {
      continue;
    }
    lines.push_back({line, base, defaultSerialDevice(line)});
  }
  return lines;
}

KernelSerialLines kernelSerialLines(const SystemFiles& files) {
  std::map<unsigned, SerialLine> byLine;
  bool seen = false;
  if (auto text = files.read("/proc/tty/driver/serial")) {
    // The driver always writes its header, "serinfo:1.0 driver revision:".
    seen = text->rfind("serinfo:", 0) == 0;
    for (const SerialLine& line : parseProcSerial(*text))
      byLine.emplace(line.line, line);
  }
  // sysfs gives the device number; it also has the lines where /proc is not
  // mounted or the file is not shown.
  std::optional<std::vector<std::string>> names = files.list("/sys/class/tty");
  seen = seen || names.has_value();
  for (const std::string& name : names.value_or(std::vector<std::string>{})) {
    if (name.rfind("ttyS", 0) != 0 || name.size() == 4)
      continue;
    if (std::optional<SerialLine> line = sysfsLine(files, name))
      byLine.insert_or_assign(line->line, *line);
  }
  KernelSerialLines found{{}, seen};
  for (const auto& [number, line] : byLine)
    found.lines.push_back(line);
  return found;
}

}  // namespace zeltra::linux_host
