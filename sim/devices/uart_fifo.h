// The ring buffer behind the UART's holding registers, with room for the
// deepest FIFO of the family; the chip uses as much of it as its FIFO mode
// holds. In character mode (no FIFOs) it uses one entry, as the 16550A
// itself uses the first FIFO location as RBR and THR.
#pragma once

#include <cstdint>

#include "hw/uart_registers.h"

namespace zeltra::sim {

template <typename T>
class UartFifo {
 public:
  static constexpr uint8_t kCapacity = kDeepestUartFifo;

  // Entries held; the oldest; the newest (the caller checks there is one).
  bool empty() const { return count_ == 0; }
  uint8_t size() const { return count_; }
  T& front() { return slots_[head_]; }
  const T& front() const { return slots_[head_]; }
  T& back() { return slots_[(head_ + count_ - 1) % kCapacity]; }

  // Appends an entry; the caller checks that its FIFO has room.
  void push(const T& value) {
    slots_[(head_ + count_) % kCapacity] = value;
    ++count_;
  }

  // Removes and returns the oldest entry; the caller checks that there is one.
  T pop() {
    T value = slots_[head_];
    head_ = static_cast<uint8_t>((head_ + 1) % kCapacity);
    --count_;
    return value;
  }

  // Empties the buffer, as a FIFO reset does.
  void clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  T slots_[kCapacity]{};
  uint8_t head_ = 0;
  uint8_t count_ = 0;
};

}  // namespace zeltra::sim
