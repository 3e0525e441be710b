#include "loopback/signal_loopback.h"

#include "hw/interval_timer.h"
#include "hw/uart_registers.h"
#include "loopback/timed_wait.h"

namespace zeltra {

namespace {

// The three inputs a plug wires to DTR, each with the flag it decides.
struct DtrInput {
  uint8_t msrBit;
  uint8_t PortState::*followed;
};

constexpr DtrInput kDtrInputs[] = {
    {MSR_DSR, &PortState::dtrDsrOk},
    {MSR_RI, &PortState::dtrRiOk},
    {MSR_DCD, &PortState::dtrDcdOk},
};

// The MSR level (0 or 1) of one input.
uint8_t level(uint8_t msr, uint8_t input) {
  return (msr & input) != 0 ? 1 : 0;
}

// DTR edge: waits, uninterrupted, until DSR, RI and DCD all differ from the
// snapshot taken just before the MCR write.
WaitResult driveDtr(PortIo& io, uint16_t base, uint8_t mcr) {
  const UninterruptedSection section(io);
  uint8_t snapshot = io.inByte(base + MSR);
  io.outByte(base + MCR, mcr);
  startIntervalTimer(io);
  return waitFor(io, base + MSR, kSignalTimeoutTicks, [snapshot](uint8_t msr) {
    return ((snapshot ^ msr) & MSR_DTR_INPUTS) == MSR_DTR_INPUTS;
  });
}

// RTS edge: waits, uninterrupted, until CTS stands at `wantedCts`.
WaitResult driveRts(PortIo& io, uint16_t base, uint8_t mcr, uint8_t wantedCts) {
  const UninterruptedSection section(io);
  io.outByte(base + MCR, mcr);
  startIntervalTimer(io);
  return waitFor(io, base + MSR, kSignalTimeoutTicks,
                 [wantedCts](uint8_t msr) { return level(msr, MSR_CTS) == wantedCts; });
}

}  // namespace

void testSignalLoopback(PortIo& io, PortTable& table, PortIndex i) {
  PortState& port = table.ports[i];
  const uint16_t base = port.base;
  const uint8_t saved = port.savedMcr;
  const uint8_t savedDtr = level(saved, MCR_DTR);
  const uint8_t savedRts = level(saved, MCR_RTS);

  // The data test left DTR and RTS asserted. Put MCR back as found and let
  // the plug's inputs settle, so that both DTR writes below are real edges
  // whatever the saved DTR level is.
  {
    const UninterruptedSection section(io);
    io.outByte(base + MCR, saved);
    pauseTicks(io, kSignalSettleTicks);
  }

  // DTR to the level opposite the saved one: each input is judged by its
  // level, also after a time-out.
  WaitResult wait = driveDtr(io, base, saved ^ MCR_DTR);
  for (const DtrInput& input : kDtrInputs)
    port.*input.followed = level(wait.value, input.msrBit) != savedDtr;
  port.dtrDelayTicks = wait.ticks;

  // DTR back: each input must follow it back too.
  wait = driveDtr(io, base, saved);
  for (const DtrInput& input : kDtrInputs)
    port.*input.followed = port.*input.followed && level(wait.value, input.msrBit) == savedDtr;
  if (port.dtrDelayTicks < wait.ticks)
    port.dtrDelayTicks = wait.ticks;

  // RTS to the level opposite the saved one; DTR stays as saved.
  wait = driveRts(io, base, saved ^ MCR_RTS, savedRts ^ 1);
  port.rtsCtsOk = level(wait.value, MSR_CTS) != savedRts;
  port.rtsDelayTicks = wait.ticks;

  // RTS back. The verdict rests on a fresh reading, taken with interrupts on.
  wait = driveRts(io, base, saved, savedRts);
  uint8_t fresh = io.inByte(base + MSR);
  port.rtsCtsOk = port.rtsCtsOk && level(fresh, MSR_CTS) == savedRts;
  if (port.rtsDelayTicks < wait.ticks)
    port.rtsDelayTicks = wait.ticks;
}

}  // namespace zeltra
