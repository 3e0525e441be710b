// The journal of a run: the registers of every port it is about to test and
// both interrupt masks, as found, kept on disk while the run has the
// hardware changed, so that the next run can put back what a killed one left
// mid-test. This file holds its contents and its on-disk form.
//
// The form, all numbers little-endian:
//   0  4  magic "ZLTJ"
//   4  1  version, 1
//   5  2  length of the whole journal in bytes, checksum included
//   7  1  number of ports, 1 to kMaxPorts
//   8  1  flags: bit 0, the IRQ probes may have left their masks in
//   9  1  master interrupt mask as found
//  10  1  slave interrupt mask as found
//  11  8  per port: base (2), LCR, MCR, IER, divisor (2), known (bit 0 IER,
//         bit 1 divisor)
//  ..  4  CRC-32 (IEEE 802.3) of every byte before it
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/port_table.h"

namespace zeltra::linux_host {

// One port's registers as found.
struct JournalledPort {
  uint16_t base = 0;
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  // IER is known when LCR had DLAB clear. With DLAB set, offset 1 is DLM,
  // and nothing the run does there reaches the real IER, so it needs no
  // record.
  uint8_t ier = 0;
  uint16_t divisor = 0;
  bool ierKnown = false;
  // With DLAB clear the divisor takes an LCR write to read, so it is known
  // only from the second entry on.
  bool divisorKnown = false;

  bool operator==(const JournalledPort&) const = default;
};

struct PortJournal {
  std::vector<JournalledPort> ports;
  uint8_t masterMask = 0;
  uint8_t slaveMask = 0;
  // Set until the IRQ probes are over: a kill before then may have left
  // their probe masks OR'ed into the controllers' masks.
  bool masksMayHoldProbes = true;

  bool operator==(const PortJournal&) const = default;
};

// The sizes of the form's parts, and the largest journal: one of kMaxPorts
// ports. A longer file is not a journal.
inline constexpr size_t kJournalHeaderBytes = 11;
inline constexpr size_t kJournalPortBytes = 8;
inline constexpr size_t kJournalChecksumBytes = 4;
inline constexpr size_t kMaxJournalBytes =
    kJournalHeaderBytes + kMaxPorts * kJournalPortBytes + kJournalChecksumBytes;

// CRC-32 (IEEE 802.3, as zlib computes it) of `bytes`: the journal's last
// four bytes hold it for all the others.
uint32_t journalChecksum(std::span<const uint8_t> bytes);

// The journal's bytes on disk.
std::vector<uint8_t> encodeJournal(const PortJournal& journal);

// A journal read back, or why the bytes are not one.
struct DecodedJournal {
  std::optional<PortJournal> journal;
  std::string problem;  // when there is none: "its checksum is wrong", ...
};

// Checks every field of `bytes` before trusting any: magic, version,
// length, checksum, and ports that make sense.
DecodedJournal decodeJournal(std::span<const uint8_t> bytes);

}  // namespace zeltra::linux_host
