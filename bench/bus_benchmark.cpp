// How many port accesses per second the simulated PC's bus performs on one
// core: the mix a diagnostic run makes (UART status reads, timer latch and
// count reads, interrupt-controller reads, delay-port writes).
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "hw/board_ports.h"
#include "hw/pic_registers.h"
#include "hw/pit_registers.h"
#include "hw/uart_registers.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_loader.h"
#include "sim/trace/trace_text.h"

namespace zeltra::sim {
namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr int kAccessesPerRound = 10;

// One round of the mix: ten accesses.
inline uint8_t mixRound(PortIo& io, uint8_t i) {
  uint8_t sum = io.inByte(kCom1 + LSR);
  sum = static_cast<uint8_t>(sum + io.inByte(kCom1 + MSR));
  sum = static_cast<uint8_t>(sum + io.inByte(kCom1 + IIR));
  io.outByte(kPitControl, kPitLatchChannel2);
  sum = static_cast<uint8_t>(sum + io.inByte(kPitChannel2));
  sum = static_cast<uint8_t>(sum + io.inByte(kPitChannel2));
  io.outByte(kIoDelayPort, i);
  sum = static_cast<uint8_t>(sum + io.inByte(kPicMasterCommand));
  sum = static_cast<uint8_t>(sum + io.inByte(kSystemControlPort));
  io.outByte(kIoDelayPort, i);
  return sum;
}

void startTimer(PortIo& io) {
  io.outByte(kSystemControlPort, io.inByte(kSystemControlPort) & 0xFC);
  io.outByte(kPitControl, kPitChannel2Mode4);
  io.outByte(kPitChannel2, 0);
  io.outByte(kPitChannel2, 0);
  io.outByte(kSystemControlPort, io.inByte(kSystemControlPort) | kSysTimer2Gate);
}

void runMix(benchmark::State& state, SignalRecorder* recorder) {
  Machine machine(*loadMachine("typical").machine, recorder);
  PortIo& io = machine.io();
  startTimer(io);
  io.outByte(kPicMasterCommand, kOcw3ReadIrr);
  uint8_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mixRound(io, i++));
  }
  state.SetItemsProcessed(state.iterations() * kAccessesPerRound);
  state.counters["virtual_s"] = static_cast<double>(machine.now()) / kSecond;
}

void BM_PortAccessMix(benchmark::State& state) {
  runMix(state, nullptr);
}
BENCHMARK(BM_PortAccessMix);

// Throws the text away: what formatting the trace costs, not the disk.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_PortAccessMixTextTraced(benchmark::State& state) {
  NullBuffer buffer;
  std::ostream out(&buffer);
  TextTrace trace(out);
  runMix(state, &trace);
}
BENCHMARK(BM_PortAccessMixTextTraced);

}  // namespace
}  // namespace zeltra::sim

BENCHMARK_MAIN();
