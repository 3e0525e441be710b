// The journal's form on disk: it reads back as written, it is laid out as
// its header says, and no damaged, cut, overlong or foreign file is taken
// for a journal.
#include "platform/linux/port_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeltra::linux_host {
namespace {

JournalledPort dlabClear(uint16_t base, uint8_t ier, uint16_t divisor) {
  return {base, 0x03, 0x0B, ier, divisor, true, true};
}

PortJournal sampleJournal() {
  PortJournal journal;
  journal.masterMask = 0xB8;
  journal.slaveMask = 0x9D;
  journal.ports.push_back(dlabClear(0x3F8, 0x08, 0x0060));
  // Found with DLAB set: the divisor read directly, IER out of reach.
  journal.ports.push_back({0x2F8, 0x83, 0x03, 0, 0x000C, false, true});
  // A first entry, before the divisor is read.
  journal.ports.push_back({0x3E8, 0x00, 0x08, 0x00, 0, true, false});
  return journal;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

TEST(PortJournal, ReadsBackAsWritten) {
  for (bool masks : {true, false}) {
    PortJournal journal = sampleJournal();
    journal.masksMayHoldProbes = masks;
    DecodedJournal decoded = decodeJournal(encodeJournal(journal));
    ASSERT_TRUE(decoded.journal) << decoded.problem;
    EXPECT_EQ(*decoded.journal, journal);
  }
  PortJournal full;
  for (uint16_t k = 0; k < kMaxPorts; ++k)
    full.ports.push_back(dlabClear(static_cast<uint16_t>(0x100 + 8 * k), 0x0F, 0xFFFF));
  std::vector<uint8_t> bytes = encodeJournal(full);
  EXPECT_EQ(bytes.size(), kMaxJournalBytes);
  DecodedJournal decoded = decodeJournal(bytes);
  ASSERT_TRUE(decoded.journal) << decoded.problem;
  EXPECT_EQ(*decoded.journal, full);
}

TEST(PortJournal, IsLaidOutAsItsHeaderSays) {
  // The checksum was worked out apart from this code (zlib's crc32).
  PortJournal journal;
  journal.masterMask = 0xB8;
  journal.slaveMask = 0x9D;
  journal.ports.push_back(dlabClear(0x3F8, 0x08, 0x0060));
  EXPECT_EQ(hexOf(encodeJournal(journal)),
            "5a4c544a"  // ZLTJ
            "01"        // version
            "1700"      // 23 bytes in all
            "01"        // one port
            "01"        // the masks may hold probe bits
            "b89d"      // masks as found
            "f803030b08600003"
            "24cfed02");
}

// Every way the bytes of a good journal can be spoiled, each refused.
TEST(PortJournal, RefusesWhatIsNotAJournalItWrote) {
  const std::vector<uint8_t> good = encodeJournal(sampleJournal());
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    std::string problem;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "it is not a journal of zeltra"});
  cases.push_back({"text", {'3', 'F', '8', '\n'}, "it is not a journal of zeltra"});
  std::vector<uint8_t> bytes = good;
  bytes[4] = 2;
  cases.push_back({"another version", bytes, "it is of another version of zeltra (2)"});
  bytes = good;
  bytes.push_back(0);
  cases.push_back({"a byte past its end", bytes, "it runs on past its end"});

  // A journal whose header and checksum agree with a body that cannot be.
  struct Change {
    size_t at;
    uint8_t value;
  };
  auto rebuilt = [](const PortJournal& journal, std::vector<Change> changes) {
    std::vector<uint8_t> spoiled = encodeJournal(journal);
    for (const Change& change : changes)
      spoiled[change.at] = change.value;
    // The checksum made to fit again, so that only the field is at fault.
    spoiled.resize(spoiled.size() - kJournalChecksumBytes);
    uint32_t checksum = journalChecksum(spoiled);
    for (int k = 0; k < 4; ++k)
      spoiled.push_back(static_cast<uint8_t>(checksum >> (8 * k)));
    return spoiled;
  };
  const PortJournal sample = sampleJournal();
  cases.push_back(
      {"unknown flags", rebuilt(sample, {{8, 0x03}}), "it has flags this version does not know"});
  cases.push_back({"a port's unknown flags", rebuilt(sample, {{11 + 7, 0x07}}),
                   "a port's record has flags this version does not know"});
  cases.push_back(
      {"no ports", rebuilt(sample, {{7, 0}}), "its length does not match its number of ports"});
  cases.push_back({"a count past the length", rebuilt(sample, {{7, 4}}),
                   "its length does not match its number of ports"});
  cases.push_back({"IER known with DLAB set", rebuilt(sample, {{11 + 8 + 7, 0x03}}),
                   "a port's record does not match its line control register"});
  cases.push_back({"IER unknown with DLAB clear", rebuilt(sample, {{11 + 7, 0x02}}),
                   "a port's record does not match its line control register"});
  cases.push_back({"the divisor unknown with DLAB set", rebuilt(sample, {{11 + 8 + 7, 0x00}}),
                   "a port's record does not match its line control register"});
  cases.push_back({"a value said to be unknown", rebuilt(sample, {{11 + 16 + 5, 0x01}}),
                   "a port's record holds a value it says is unknown"});
  cases.push_back({"a base twice", rebuilt(sample, {{11 + 16, 0xF8}}), "it names a base twice"});
  cases.push_back({"a base past FFF8", rebuilt(sample, {{11, 0xF9}, {11 + 1, 0xFF}}),
                   "a base is one where no UART can be"});
  cases.push_back({"a base on the interrupt controller", rebuilt(sample, {{11, 0x20}, {11 + 1, 0}}),
                   "a base is one where no UART can be"});
  cases.push_back({"a base on the PCI configuration ports",
                   rebuilt(sample, {{11, 0xF8}, {11 + 1, 0x0C}}),
                   "a base is one where no UART can be"});
  for (size_t length = 0; length < good.size(); ++length) {
    cases.push_back({"cut to " + std::to_string(length) + " bytes",
                     std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)),
                     length < 4 ? "it is not a journal of zeltra" : "it is cut short"});
  }
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t bit = 1; bit != 0; bit = static_cast<uint8_t>(bit << 1)) {
      std::vector<uint8_t> flipped = good;
      flipped[at] ^= bit;
      cases.push_back({"bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped",
                       flipped, ""});
    }
  }
  for (const Case& c : cases) {
    DecodedJournal decoded = decodeJournal(c.bytes);
    EXPECT_FALSE(decoded.journal) << c.what;
    if (c.problem.empty())
      EXPECT_FALSE(decoded.problem.empty()) << c.what;
    else
      EXPECT_EQ(decoded.problem, c.problem) << c.what;
  }
}

}  // namespace
}  // namespace zeltra::linux_host
