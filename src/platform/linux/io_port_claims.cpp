#include "platform/linux/io_port_claims.h"

#include <algorithm>

#include "platform/linux/system_files.h"

namespace zeltra::linux_host {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

IoPortMap parseIoPorts(std::string_view text) {
  IoPortMap map{{}, 0};
  std::vector<IoRegion>& regions = map.regions;
  while (!text.empty()) {
    std::string_view line = takeLine(text);
    if (line.empty())
      continue;

    size_t indent = line.find_first_not_of(' ');
    size_t dash = line.find('-', indent);
    size_t colon = line.find(" : ", dash);
    IoRegion region{0, 0, {}, 0};
    if (indent == std::string_view::npos || dash == std::string_view::npos ||
        colon == std::string_view::npos ||
        !parseNumber(line.substr(indent, dash - indent), 16, region.first) ||
        !parseNumber(line.substr(dash + 1, colon - dash - 1), 16, region.last) ||
        region.last < region.first) {
      ++map.unreadLines;
      continue;
    }
    region.name = std::string(line.substr(colon + 3));
    // A child is one level below the line above it, however it is indented.
    int deepest = regions.empty() ? 0 : regions.back().depth + 1;
    region.depth = std::min(static_cast<int>(indent / 2), deepest);
    regions.push_back(std::move(region));
  }
  return map;
}

bool addressesHidden(const std::vector<IoRegion>& regions) {
  for (const IoRegion& region : regions) {
    if (region.first != 0 || region.last != 0)
      return false;
  }
  return !regions.empty();
}

int innermostRegion(const std::vector<IoRegion>& regions, uint32_t port) {
  int found = -1;
  for (size_t k = 0; k < regions.size(); ++k) {
    const IoRegion& region = regions[k];
    if (port < region.first || port > region.last)
      continue;
    if (found < 0 || region.depth > regions[static_cast<size_t>(found)].depth)
      found = static_cast<int>(k);
  }
  return found;
}

bool isBusWindow(const IoRegion& region) {
  return startsWith(region.name, "PCI Bus ") || startsWith(region.name, "PCI CardBus ");
}

bool isSerialClaim(const IoRegion& region) {
  return startsWith(region.name, "serial");
}

}  // namespace zeltra::linux_host
