// The members of the 8250 family the simulated PC can fit, and what sets each
// apart: one row per model, which the UART model reads instead of asking
// which model it is. A new chip is a new row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "hw/uart_registers.h"

namespace zeltra::sim {

enum class UartModel : uint8_t {
  Ns8250,    // no scratch register on the earliest parts, no FCR
  Ns16450,   // 8250 with a scratch register, faster bus timing; no FCR
  Ns16550,   // FIFOs that do not work: IIR shows only bit 7 when enabled
  Ns16550A,  // working FIFOs: IIR bits 7 and 6 when enabled
  Ti16750,   // a 16550A whose FIFOs can grow to 64 bytes: FCR bit 5 under DLAB, IIR bit 5
};

// One FIFO mode: the characters each FIFO holds, and the receiver trigger
// levels FCR bits 7-6 choose in it.
struct UartFifoMode {
  uint8_t depth;
  uint8_t triggers[4];
};

// The 16550A's FIFOs, and the 16750's in 64-byte mode.
inline constexpr UartFifoMode k16ByteFifos = {kUart16550AFifoDepth, {1, 4, 8, 14}};
inline constexpr UartFifoMode k64ByteFifos = {kUart16750FifoDepth, {1, 16, 32, 56}};

struct UartTraits {
  UartModel model;
  std::string_view name;  // as machine descriptions name it
  // Offset 7 holds a scratch register; without one nothing decodes the
  // offset and a read sees the floating bus.
  bool hasScratch;
  // Offset 2 takes FCR writes; without it they go nowhere.
  bool hasFcr;
  // IIR bits 7-6 while FCR bit 0 is set.
  uint8_t iirFifoBits;
  // The FIFO mode FCR bit 0 switches on; null where the FIFOs do not work
  // and the chip stays in character mode.
  const UartFifoMode* fifos;
  // The mode FCR bit 5 selects instead, written while DLAB is set, which
  // IIR bit 5 then shows; null where there is none.
  const UartFifoMode* deepFifos;
  // Every IER write with ETBEI set and THR empty raises the THR-empty
  // interrupt again, not only the write that sets ETBEI.
  bool threOnEveryIerWrite;
};

// One row per model, in the order of UartModel.
// Departure: the 16750's power-saving modes and its automatic RTS/CTS flow
// control are not modelled; the IER and MCR bits that switch them on read
// 0, as on the 16550A.
inline constexpr UartTraits kUartTraits[] = {
    {UartModel::Ns8250, "8250", false, false, 0x00, nullptr, nullptr, true},
    {UartModel::Ns16450, "16450", true, false, 0x00, nullptr, nullptr, false},
    {UartModel::Ns16550, "16550", true, true, IIR_FIFOS_ENABLED, nullptr, nullptr, false},
    {UartModel::Ns16550A, "16550A", true, true, IIR_FIFO_MASK, &k16ByteFifos, nullptr, false},
    {UartModel::Ti16750, "16750", true, true, IIR_FIFO_MASK, &k16ByteFifos, &k64ByteFifos, false},
};

// The row of `model`.
inline constexpr const UartTraits& uartTraits(UartModel model) {
  return kUartTraits[static_cast<size_t>(model)];
}

// The row whose name is `name`, or null.
inline constexpr const UartTraits* findUartTraits(std::string_view name) {
  for (const UartTraits& traits : kUartTraits) {
    if (traits.name == name)
      return &traits;
  }
  return nullptr;
}

namespace detail {
inline constexpr bool rowsInModelOrder() {
  for (size_t i = 0; i < std::size(kUartTraits); ++i) {
    if (static_cast<size_t>(kUartTraits[i].model) != i)
      return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::rowsInModelOrder(), "kUartTraits must list the models in enum order");

}  // namespace zeltra::sim
