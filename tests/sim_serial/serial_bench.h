// A bench for one or more serial ports: a scheduler, a bus and IRQ lines of
// our own, with helpers that read and write registers by offset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hw/uart_registers.h"
#include "sim/bus/bus.h"
#include "sim/bus/irq_line.h"
#include "sim/bus/scheduler.h"
#include "sim/bus/signal_recorder.h"
#include "sim/devices/serial_port.h"

namespace zeltra::sim::testing {

// One bit time in nanoseconds at `divisor`: 16 cycles of 1.8432 MHz / divisor.
inline double bitTimeNs(uint32_t divisor) {
  return 16.0 * divisor * 1e9 / 1843200.0;
}

// Records every wire change, by "scope.name".
class WaveRecorder final : public SignalRecorder {
 public:
  struct Change {
    std::string signal;
    Time at;
    bool level;
  };

  SignalId declare(const std::string& scope, const std::string& name, bool initial) override {
    names_.push_back(scope + "." + name);
    initial_[names_.back()] = initial;
    return static_cast<SignalId>(names_.size() - 1);
  }
  void change(SignalId signal, Time at, bool level) override {
    changes.push_back({names_.at(signal), at, level});
  }
  void portAccess(Time, bool, uint16_t, uint8_t) override {}

  bool declared(const std::string& name) const { return initial_.count(name) != 0; }
  bool initial(const std::string& name) const { return initial_.at(name); }
  std::vector<Change> of(const std::string& name) const {
    std::vector<Change> result;
    for (const Change& c : changes) {
      if (c.signal == name)
        result.push_back(c);
    }
    return result;
  }

  std::vector<Change> changes;

 private:
  std::vector<std::string> names_;
  std::map<std::string, bool> initial_;
};

class SerialBench {
 public:
  explicit SerialBench(bool idleLevel = true) : line(idleLevel) {}

  // Adds a port on `line` (or unwired when `wired` is false); returns its index.
  size_t add(const SerialPortConfig& config, bool wired = true) {
    ports.push_back(std::make_unique<SerialPort>(bus, wired ? &line : nullptr, recorder, config,
                                                 "COM" + std::to_string(ports.size() + 1)));
    return ports.size() - 1;
  }

  uint16_t base(size_t port) const { return ports.at(port)->config().base; }
  uint8_t in(uint8_t offset, size_t port = 0) { return bus.inByte(base(port) + offset); }
  void out(uint8_t offset, uint8_t value, size_t port = 0) {
    bus.outByte(base(port) + offset, value);
  }
  void setDivisor(uint16_t divisor, size_t port = 0) {
    uint8_t lcr = in(LCR, port);
    out(LCR, lcr | LCR_DLAB, port);
    out(DLL, static_cast<uint8_t>(divisor), port);
    out(DLM, static_cast<uint8_t>(divisor >> 8), port);
    out(LCR, lcr, port);
  }
  void wait(Time duration) { scheduler.advanceTo(scheduler.now() + duration); }
  Time now() const { return scheduler.now(); }
  UartState state(size_t port = 0) const { return ports.at(port)->state(); }

  // Polls LSR until (LSR & mask) == want, at most `limit` reads; returns the
  // virtual time of the read that saw it, or kNever.
  Time pollLsr(uint8_t mask, uint8_t want, uint32_t limit = 2'000'000, size_t port = 0) {
    for (uint32_t i = 0; i < limit; ++i) {
      Time at = now();
      if ((in(LSR, port) & mask) == want)
        return at;
    }
    return kNever;
  }

  Scheduler scheduler;
  Bus bus{scheduler};
  IrqLine line;
  SignalRecorder* recorder = nullptr;
  std::vector<std::unique_ptr<SerialPort>> ports;
};

inline SerialPortConfig portConfig(UartModel model, uint16_t base = 0x3F8) {
  SerialPortConfig config;
  config.base = base;
  config.model = model;
  return config;
}

inline std::string modelName(UartModel model) {
  return std::string(uartTraits(model).name);
}

// Each model as its data sheet describes it, written down apart from the
// simulator's own table of models, so that a wrong row there fails here.
struct ModelFacts {
  UartModel model;
  bool scratch;              // offset 7 keeps what is written; else it reads the floating bus
  bool fcr;                  // offset 2 takes FCR writes
  uint8_t iirFifoBits;       // IIR bits 7-6 after FCR = 0x01
  uint8_t fifoDepth;         // characters RBR or THR takes after FCR = 0x01: 1 in character mode
  uint8_t deepFifoDepth;     // after FCR bit 5 written under DLAB as well; 0: no such mode
  bool threOnEveryIerWrite;  // any IER write keeping ETBEI raises THR empty again
};

inline constexpr ModelFacts kModelFacts[] = {
    {UartModel::Ns8250, false, false, 0x00, 1, 0, true},
    {UartModel::Ns16450, true, false, 0x00, 1, 0, false},
    {UartModel::Ns16550, true, true, IIR_FIFOS_ENABLED, 1, 0, false},
    {UartModel::Ns16550A, true, true, IIR_FIFO_MASK, 16, 0, false},
    {UartModel::Ti16750, true, true, IIR_FIFO_MASK, 16, 64, false},
};

inline void PrintTo(const ModelFacts& facts, std::ostream* os) {
  *os << modelName(facts.model);
}

// Names the instances of a test over kModelFacts after their models.
inline std::string modelTestName(const ::testing::TestParamInfo<ModelFacts>& instance) {
  return "Uart" + modelName(instance.param.model);
}

}  // namespace zeltra::sim::testing
