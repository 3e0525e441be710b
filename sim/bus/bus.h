// The simulated PC's I/O bus and processor: a port map of devices, virtual
// time advanced by one bus cycle per access, and the interrupt flag.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "hw/board_ports.h"
#include "hw/port_io.h"
#include "sim/bus/device.h"
#include "sim/bus/scheduler.h"
#include "sim/bus/signal_recorder.h"

namespace zeltra::sim {

class Bus final : public PortIo {
 public:
  static constexpr Time kDefaultBusTime = kMicrosecond;  // one ISA I/O cycle

  // A bus with nothing mapped, whose accesses each take `busTime` of virtual
  // time; unclaimed ports read as `floating`.
  explicit Bus(Scheduler& scheduler, Time busTime = kDefaultBusTime,
               uint8_t floating = kFloatingBus);

  // Claims ports first..last for a device; a later claim replaces an earlier one.
  void map(uint16_t first, uint16_t last, Device* device);
  void unmap(uint16_t first, uint16_t last) { map(first, last, nullptr); }

  // The port access of PortIo: the claiming device answers, or the floating
  // bus; then virtual time moves on by one bus cycle.
  uint8_t inByte(uint16_t port) override;
  void outByte(uint16_t port, uint8_t value) override;
  // The processor's interrupt flag.
  void disableInterrupts();
  void enableInterrupts();

  // What a port nobody claims reads as: the floating ISA bus.
  uint8_t floatingValue() const { return floating_; }
  // The bus cycle's length, the interrupt flag, and the accesses made so far.
  Time busTime() const { return busTime_; }
  bool interruptsEnabled() const { return interruptsEnabled_; }
  uint64_t accesses() const { return accesses_; }
  Scheduler& scheduler() { return scheduler_; }

  // Called whenever the interrupt flag goes from off to on, so the interrupt
  // controller can deliver what it holds pending.
  void onInterruptsEnabled(std::function<void()> listener) { onEnable_ = std::move(listener); }

  // Reports every access and the interrupt flag to `recorder` (null: none).
  void setRecorder(SignalRecorder* recorder);

 private:
  // An UninterruptedSection on this bus clears the interrupt flag and sets
  // it again.
  void beginUninterrupted() override { disableInterrupts(); }
  void endUninterrupted() override { enableInterrupts(); }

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
  // The port map, a device (or none) for each of the 65,536 ports. It comes
  // from calloc, not a zero-filled vector: memory this size arrives as fresh
  // zero pages, so only the few pages around the ports a machine uses are
  // ever touched, where zeroing the whole 512 KB cost 128 page faults at
  // every start. A null pointer is all zero bits on every host we build for.
  struct FreeMemory {
    void operator()(Device** table) const { std::free(table); }
  };
  std::unique_ptr<Device*[], FreeMemory> devices_;
  std::function<void()> onEnable_;
  SignalRecorder* recorder_ = nullptr;
  SignalRecorder::SignalId interruptFlagSignal_ = 0;
};

}  // namespace zeltra::sim
