#include "platform/linux/left_run_recovery.h"

#include <vector>

#include "base/hex_text.h"
#include "hw/uart_registers.h"
#include "platform/linux/journal_snapshot.h"
#include "uart/uart_access.h"
#include "uart/uart_presence.h"

namespace zeltra::linux_host {

namespace {

std::string hex4(uint32_t value) {
  return hexWord(static_cast<uint16_t>(value)).chars;
}

// Why the safety checks refuse the port at `index`, or "".
std::string whyLeftAlone(const PortSafety& safety, PortIndex index) {
  for (const ForeignPort& port : safety.foreign) {
    if (port.index == index) {
      return "its registers lie in " + hex4(port.region.first) + "-" + hex4(port.region.last) +
             ", which belongs to " + port.region.name;
    }
  }
  for (const BusyPort& port : safety.busy) {
    if (port.index == index && port.lineName.empty())
      return "the kernel writes its early console there";
    if (port.index == index) {
      return port.lineName + " is in use now; close and open it again (restart its getty) so " +
             "that the kernel's driver sets it up anew";
    }
  }
  return "";
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t k = 0; k < items.size(); ++k)
    text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
  return text;
}

// Puts one journalled port back; false when nothing was written.
bool putBackOne(PortIo& io, const JournalledPort& port) {
  if (!port.divisorKnown) {
    // The journal's first entry alone: its run had changed at most LCR, with
    // DLAB set to read the divisor. The presence test would change the
    // divisor, which the journal cannot put back, so LCR is read instead,
    // and put back only when it is the found one with DLAB set.
    uint8_t lcr = readUart(io, port.base, LCR);
    if (lcr == port.lcr || lcr != (port.lcr | LCR_DLAB))
      return false;
    writeUart(io, port.base, LCR, port.lcr);
    return true;
  }
  if (!detectUart(io, port.base))
    return false;
  putBackPort(io, port);
  return true;
}

}  // namespace

PortTable journalledTable(const PortJournal& journal) {
  PortTable table = {};
  for (const JournalledPort& port : journal.ports) {
    if (table.count == kMaxPorts)
      break;
    table.ports[++table.count].base = port.base;
  }
  return table;
}

PortTable portsToPutBack(const PortTable& journalled, const PortSafety& safety,
                         std::string& lines) {
  PortTable allowed = {};
  for (PortIndex n = 1; n <= journalled.count && n <= kMaxPorts; ++n) {
    uint16_t base = journalled.ports[n].base;
    if (std::string why = whyLeftAlone(safety, n); !why.empty()) {
      lines += "zeltra: " + hex4(base) +
               ", left mid-test by an earlier run, is not put back: " + why + ".\n";
      continue;
    }
    allowed.ports[++allowed.count].base = base;
  }
  return allowed;
}

std::string putBackLeftRun(PortIo& io, const PortJournal& journal, const PortTable& allowed) {
  std::vector<std::string> putBack;
  for (const JournalledPort& port : journal.ports) {
    bool isAllowed = false;
    for (PortIndex n = 1; n <= allowed.count && n <= kMaxPorts; ++n)
      isAllowed = isAllowed || allowed.ports[n].base == port.base;
    if (isAllowed && putBackOne(io, port))
      putBack.push_back(hex4(port.base));
  }
  const bool masks = putBackProbedMasks(io, journal);
  if (masks)
    putBack.push_back("the interrupt masks");
  const std::string what = "zeltra: an earlier run ended mid-test, before it put the ports back; ";
  if (putBack.empty() && allowed.count == 0)
    return what + "none of its ports may be touched now, so nothing was put back.\n";
  if (putBack.empty())
    return what +
           "none of its ports needed putting back: no UART answers there, or none was "
           "changed yet.\n";
  const bool one = putBack.size() == 1 && !masks;
  return what + listed(putBack) + (one ? " is" : " are") + " put back as that run found " +
         (one ? "it" : "them") + ".\n";
}

}  // namespace zeltra::linux_host
