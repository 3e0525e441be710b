#include "platform/linux/port_journal.h"

#include <algorithm>
#include <set>

#include "hw/reserved_ports.h"
#include "hw/uart_registers.h"

namespace zeltra::linux_host {

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'L', 'T', 'J'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kFlagMasksMayHoldProbes = 0x01;
constexpr uint8_t kKnownIer = 0x01;
constexpr uint8_t kKnownDivisor = 0x02;

// Offsets in the header.
constexpr size_t kVersionAt = 4;
constexpr size_t kLengthAt = 5;
constexpr size_t kCountAt = 7;
constexpr size_t kFlagsAt = 8;
constexpr size_t kMasterMaskAt = 9;
constexpr size_t kSlaveMaskAt = 10;

void putWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t wordAt(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t longAt(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(wordAt(bytes, at)) | static_cast<uint32_t>(wordAt(bytes, at + 2))
                                                        << 16;
}

size_t journalLength(size_t ports) {
  return kJournalHeaderBytes + ports * kJournalPortBytes + kJournalChecksumBytes;
}

// Why a port's record cannot be a snapshot the run took, or "". Reads alone
// give IER exactly when DLAB was clear and the divisor when it was set; a
// value not known is 0.
std::string portProblem(const JournalledPort& port) {
  const bool dlab = (port.lcr & LCR_DLAB) != 0;
  if (uartBaseIsReserved(port.base))
    return "a base is one where no UART can be";
  if (port.ierKnown == dlab || (dlab && !port.divisorKnown))
    return "a port's record does not match its line control register";
  if ((!port.ierKnown && port.ier != 0) || (!port.divisorKnown && port.divisor != 0))
    return "a port's record holds a value it says is unknown";
  return "";
}

JournalledPort portAt(std::span<const uint8_t> bytes, size_t at) {
  JournalledPort port;
  port.base = wordAt(bytes, at);
  port.lcr = bytes[at + 2];
  port.mcr = bytes[at + 3];
  port.ier = bytes[at + 4];
  port.divisor = wordAt(bytes, at + 5);
  port.ierKnown = (bytes[at + 7] & kKnownIer) != 0;
  port.divisorKnown = (bytes[at + 7] & kKnownDivisor) != 0;
  return port;
}

DecodedJournal refused(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

}  // namespace

uint32_t journalChecksum(std::span<const uint8_t> bytes) {
  // Reflected polynomial 0xEDB88320, starting from and ending with every
  // bit inverted.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<uint8_t> encodeJournal(const PortJournal& journal) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  out.push_back(kVersion);
  putWord(out, static_cast<uint16_t>(journalLength(journal.ports.size())));
  out.push_back(static_cast<uint8_t>(journal.ports.size()));
  out.push_back(journal.masksMayHoldProbes ? kFlagMasksMayHoldProbes : 0);
  out.push_back(journal.masterMask);
  out.push_back(journal.slaveMask);
  for (const JournalledPort& port : journal.ports) {
    putWord(out, port.base);
    out.push_back(port.lcr);
    out.push_back(port.mcr);
    out.push_back(port.ierKnown ? port.ier : 0);
    putWord(out, port.divisorKnown ? port.divisor : 0);
    out.push_back(static_cast<uint8_t>((port.ierKnown ? kKnownIer : 0) |
                                       (port.divisorKnown ? kKnownDivisor : 0)));
  }
  uint32_t checksum = journalChecksum(out);
  putWord(out, static_cast<uint16_t>(checksum));
  putWord(out, static_cast<uint16_t>(checksum >> 16));
  return out;
}

DecodedJournal decodeJournal(std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof kMagic || !std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin()))
    return refused("it is not a journal of zeltra");
  if (bytes.size() < kJournalHeaderBytes + kJournalChecksumBytes)
    return refused("it is cut short");
  if (bytes[kVersionAt] != kVersion)
    return refused("it is of another version of zeltra (" + std::to_string(bytes[kVersionAt]) +
                   ")");
  const size_t length = wordAt(bytes, kLengthAt);
  if (bytes.size() < length)
    return refused("it is cut short");
  if (bytes.size() > length)
    return refused("it runs on past its end");
  const size_t count = bytes[kCountAt];
  if (count == 0 || count > kMaxPorts || length != journalLength(count))
    return refused("its length does not match its number of ports");
  const size_t body = length - kJournalChecksumBytes;
  if (journalChecksum(bytes.first(body)) != longAt(bytes, body))
    return refused("its checksum is wrong");
  if ((bytes[kFlagsAt] & ~kFlagMasksMayHoldProbes) != 0)
    return refused("it has flags this version does not know");

  PortJournal journal;
  journal.masksMayHoldProbes = (bytes[kFlagsAt] & kFlagMasksMayHoldProbes) != 0;
  journal.masterMask = bytes[kMasterMaskAt];
  journal.slaveMask = bytes[kSlaveMaskAt];
  std::set<uint16_t> bases;
  for (size_t k = 0; k < count; ++k) {
    const size_t at = kJournalHeaderBytes + k * kJournalPortBytes;
    if ((bytes[at + 7] & ~(kKnownIer | kKnownDivisor)) != 0)
      return refused("a port's record has flags this version does not know");
    JournalledPort port = portAt(bytes, at);
    if (std::string problem = portProblem(port); !problem.empty())
      return refused(problem);
    if (!bases.insert(port.base).second)
      return refused("it names a base twice");
    journal.ports.push_back(port);
  }
  return {journal, ""};
}

}  // namespace zeltra::linux_host
