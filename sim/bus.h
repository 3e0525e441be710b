// The simulated PC's I/O bus and processor: a port map of devices, virtual
// time advanced by one bus cycle per access, and the interrupt flag.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "device.h"
#include "hw/port_io.h"
#include "scheduler.h"
#include "signal_recorder.h"

namespace zeltra::sim {

class Bus final : public PortIo {
 public:
  static constexpr Time kDefaultBusTime = kMicrosecond;  // one ISA I/O cycle

  explicit Bus(Scheduler& scheduler, Time busTime = kDefaultBusTime, uint8_t floating = 0xFF);

  // Claims ports first..last for a device; a later claim replaces an earlier one.
  void map(uint16_t first, uint16_t last, Device* device);
  void unmap(uint16_t first, uint16_t last) { map(first, last, nullptr); }

  uint8_t inByte(uint16_t port) override;
  void outByte(uint16_t port, uint8_t value) override;
  void disableInterrupts() override;
  void enableInterrupts() override;

  // What a port nobody claims reads as: the floating ISA bus.
  uint8_t floatingValue() const { return floating_; }
  Time busTime() const { return busTime_; }
  bool interruptsEnabled() const { return interruptsEnabled_; }
  uint64_t accesses() const { return accesses_; }
  Scheduler& scheduler() { return scheduler_; }

  // Called whenever the interrupt flag goes from off to on, so the interrupt
  // controller can deliver what it holds pending.
  void onInterruptsEnabled(std::function<void()> listener) { onEnable_ = std::move(listener); }

  void setRecorder(SignalRecorder* recorder);

 private:
  [[gnu::cold]] void record(bool write, uint16_t port, uint8_t value);
  void endCycle() {
    ++accesses_;
    scheduler_.advanceTo(scheduler_.now() + busTime_);
  }

  Scheduler& scheduler_;
  Time busTime_;
  uint8_t floating_;
  bool interruptsEnabled_ = true;
  uint64_t accesses_ = 0;
  // The port map as 256 pages of 256 ports. A page nobody claimed a port
  // of is the shared empty page, so a machine holds only the few pages its
  // devices use and a lookup needs no test for a missing page.
  static constexpr unsigned kPageBits = 8;
  static constexpr unsigned kPagePorts = 1u << kPageBits;
  using Page = std::array<Device*, kPagePorts>;
  static Page emptyPage_;  // never written: map() gives a page its own copy first
  Device* deviceAt(uint16_t port) const {
    return (*pages_[port >> kPageBits])[port & (kPagePorts - 1)];
  }

  std::array<Page*, 0x10000 / kPagePorts> pages_;
  std::vector<std::unique_ptr<Page>> ownedPages_;
  std::function<void()> onEnable_;
  SignalRecorder* recorder_ = nullptr;
  SignalRecorder::SignalId interruptFlagSignal_ = 0;
};

}  // namespace zeltra::sim
