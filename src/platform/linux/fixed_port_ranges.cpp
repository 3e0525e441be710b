#include "platform/linux/fixed_port_ranges.h"

#include "hw/uart_registers.h"

namespace zeltra::linux_host {

namespace {

// The first range of `ranges` that a UART at `base` reaches into.
template <size_t Count>
const ReservedPortRange* rangeReachedBy(const ReservedPortRange (&ranges)[Count], uint16_t base) {
  const uint32_t last = uint32_t{base} + kUartRegisterCount - 1;
  for (const ReservedPortRange& range : ranges) {
    if (base <= range.last && last >= range.first)
      return &range;
  }
  return nullptr;
}

IoRegion regionOf(const ReservedPortRange& range) {
  return {range.first, range.last, range.owner, 0};
}

}  // namespace

std::optional<IoRegion> fixedRegionReachedBy(uint16_t base) {
  if (uartBaseIsReserved(base)) {
    if (const ReservedPortRange* range = rangeReachedBy(kReservedPortRanges, base))
      return regionOf(*range);
    return IoRegion{base, 0xFFFF,
                    "the top of the port space, past which the registers would wrap round to 0000",
                    0};
  }
  if (const ReservedPortRange* range = rangeReachedBy(kLegacyPortRanges, base))
    return regionOf(*range);
  return std::nullopt;
}

}  // namespace zeltra::linux_host
