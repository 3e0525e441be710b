#include "sim/devices/system_tick.h"

#include "sim/devices/pit_clock.h"

namespace zeltra::sim {

namespace {

constexpr Tick kHalfPeriod = 32768;

}  // namespace

SystemTick::SystemTick(Scheduler& scheduler, IrqLine& line)
    : scheduler_(scheduler), line_(line), driver_(line.attachDriver()) {
  line_.drive(driver_, Drive::High);
  scheduleNext();
}

SystemTick::~SystemTick() {
  scheduler_.cancel(next_);
}

void SystemTick::scheduleNext() {
  Time at = pitTimeOfTick((halfPeriods_ + 1) * kHalfPeriod);
  next_ = scheduler_.schedule(at, [this] {
    ++halfPeriods_;
    line_.drive(driver_, halfPeriods_ % 2 == 0 ? Drive::High : Drive::Low);
    scheduleNext();
  });
}

}  // namespace zeltra::sim
