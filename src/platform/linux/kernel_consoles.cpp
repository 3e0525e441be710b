#include "platform/linux/kernel_consoles.h"

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

namespace zeltra::linux_host {

namespace {

// x86's early serial console knows two ports by line: ttyS0 and ttyS1. It
// takes any other line number, and no number, as ttyS0.
constexpr uint16_t kEarlySerialBases[] = {0x3F8, 0x2F8};

// The fields of an ACPI SPCR table: the interface's Generic Address
// Structure, whose first byte is its address space and whose 64-bit address
// follows at offset 4.
constexpr size_t kSpcrAddressStructure = 40;
constexpr size_t kSpcrAddress = kSpcrAddressStructure + 4;
constexpr size_t kSpcrMinimumLength = kSpcrAddress + 8;
constexpr uint8_t kSystemIoSpace = 1;

constexpr char kSpcrTable[] = "/sys/firmware/acpi/tables/SPCR";

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text up to the next comma, taken off `text` with the comma.
std::string_view takeField(std::string_view& text) {
  size_t comma = text.find(',');
  std::string_view field = text.substr(0, comma);
  text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  return field;
}

// The words of a command line: blank-separated, a double quote keeping
// blanks inside a word ("param=\"a b\"" is one word, without its quotes).
std::vector<std::string> commandLineWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
      if (inWord)
        words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words.push_back(word);
  return words;
}

// "uart8250,io,0x3f8,115200": the I/O port of a UART console given by
// address (any driver name, since the name does not change the port), or 0
// for an address in memory space ("mmio", "mmio32", or a bare address).
uint16_t consoleIoPort(std::string_view value) {
  takeField(value);  // the driver's name
  uint16_t base = 0;
  if (takeField(value) != "io" || !parseNumber(takeField(value), 16, base))
    return 0;
  return base;
}

// earlyprintk=serial[,ttySn|,0xADDR][,baud][,keep], or earlyprintk=ttySn.
uint16_t earlySerialPort(std::string_view value) {
  if (startsWith(value, "serial")) {
    value.remove_prefix(std::strlen("serial"));
    if (!value.empty() && value.front() == ',')
      value.remove_prefix(1);
  } else if (!startsWith(value, "ttyS")) {
    return 0;  // VGA, a USB debug port, a PCI serial card, Xen
  }
  std::string_view first = takeField(value);
  uint16_t base = 0;
  if (startsWith(first, "0x") && parseNumber(first, 16, base))
    return base;
  if (startsWith(first, "ttyS"))
    first.remove_prefix(std::strlen("ttyS"));
  unsigned line = 0;
  if (!parseNumber(first, 10, line) || line >= std::size(kEarlySerialBases))
    line = 0;
  return kEarlySerialBases[line];
}

// The console a command-line word names, if it writes to a UART.
bool bootConsoleOf(const std::string& word, BootConsole& console) {
  size_t equals = word.find('=');
  std::string_view key = std::string_view(word).substr(0, equals);
  std::string_view value =
      equals == std::string::npos ? std::string_view() : std::string_view(word).substr(equals + 1);
  console = {word, {}, 0, false};
  if (key == "console") {
    if (startsWith(value, "ttyS")) {
      std::string_view name = std::string_view(value).substr(0, value.find(','));
      unsigned number = 0;
      if (!parseNumber(name.substr(std::strlen("ttyS")), 10, number))
        return false;
      console.line = std::string(name);
      return true;
    }
    console.base = startsWith(value, "uart") ? consoleIoPort(value) : 0;
    return console.base != 0;
  }
  if (key == "earlycon") {
    console.fromFirmware = value.empty();
    console.base = value.empty() ? 0 : consoleIoPort(value);
    return console.fromFirmware || console.base != 0;
  }
  if (key == "earlyprintk") {
    console.base = earlySerialPort(value);
    return console.base != 0;
  }
  return false;
}

bool hasText(const std::string& text) {
  return text.find_first_not_of(" \n") != std::string::npos;
}

// A bare earlycon writes to the port of the firmware's SPCR table: gives it
// its port, or drops it when there is no such table or it names no I/O port.
void resolveFromFirmware(const SystemFiles& files, KernelConsoles& consoles) {
  std::vector<BootConsole> kept;
  for (BootConsole& console : consoles.named) {
    if (!console.fromFirmware) {
      kept.push_back(console);
      continue;
    }
    if (std::optional<std::string> table = files.read(kSpcrTable)) {
      console.base = spcrIoPort(*table);
      if (console.base != 0)
        kept.push_back(console);
    } else if (errno != ENOENT || !files.status("/sys/firmware/acpi/tables")) {
      consoles.unseen.push_back(console.parameter +
                                " writes to the port of the firmware's SPCR table, and " +
                                kSpcrTable + " cannot be read");
    }
  }
  consoles.named = kept;
}

}  // namespace

std::vector<ConsoleEntry> parseConsoles(std::string_view text) {
  std::vector<ConsoleEntry> consoles;
  while (!text.empty()) {
    std::string_view row = takeLine(text);
    size_t nameEnd = row.find(' ');
    size_t numbers = row.find_last_of(' ');
    size_t colon = row.rfind(':');
    if (nameEnd == 0 || nameEnd == std::string_view::npos || colon == std::string_view::npos ||
        colon < numbers) {
      continue;
    }
    unsigned major = 0;
    unsigned minor = 0;
    if (!parseNumber(row.substr(numbers + 1, colon - numbers - 1), 10, major) ||
        !parseNumber(row.substr(colon + 1), 10, minor)) {
      continue;
    }
    size_t open = row.find('(');
    size_t close = row.find(')', open);
    bool preferred = open != std::string_view::npos && close != std::string_view::npos &&
                     row.substr(open, close - open).find('C') != std::string_view::npos;
    consoles.push_back({std::string(row.substr(0, nameEnd)), makedev(major, minor), preferred});
  }
  return consoles;
}

std::vector<BootConsole> parseBootConsoles(std::string_view commandLine) {
  std::vector<BootConsole> consoles;
  for (const std::string& word : commandLineWords(commandLine)) {
    BootConsole console;
    if (bootConsoleOf(word, console))
      consoles.push_back(console);
  }
  return consoles;
}

uint16_t spcrIoPort(std::string_view table) {
  if (table.size() < kSpcrMinimumLength || !startsWith(table, "SPCR") ||
      static_cast<uint8_t>(table[kSpcrAddressStructure]) != kSystemIoSpace) {
    return 0;
  }
  uint64_t address = 0;
  for (size_t k = 8; k-- > 0;)
    address = address << 8 | static_cast<uint8_t>(table[kSpcrAddress + k]);
  return address <= 0xFFFF ? static_cast<uint16_t>(address) : 0;
}

KernelConsoles readKernelConsoles(const SystemFiles& files) {
  KernelConsoles consoles;
  std::optional<std::string> registered = files.read("/proc/consoles");
  if (registered && hasText(*registered)) {
    consoles.registered = parseConsoles(*registered);
  } else {
    consoles.unseen.push_back(
        "/proc/consoles cannot be read or is empty, so the kernel's "
        "consoles are not known");
  }
  if (std::optional<std::string> commandLine = files.read("/proc/cmdline")) {
    consoles.named = parseBootConsoles(*commandLine);
    resolveFromFirmware(files, consoles);
  } else {
    consoles.unseen.push_back(
        "/proc/cmdline cannot be read, so the consoles named at boot "
        "are not known");
  }
  return consoles;
}

}  // namespace zeltra::linux_host
