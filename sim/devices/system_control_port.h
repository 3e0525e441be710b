// System control port B at 0x61 of a PC/AT: the gate of timer channel 2 and
// the speaker data (bits 0 and 1), the parity and channel check disables
// (bits 2 and 3) read back as written; bit 4 toggles with every memory
// refresh request, bit 5 is channel 2's OUT, bits 6 and 7 report I/O channel
// check and parity errors (never, here). Writes to bits 4-7 are ignored.
#pragma once

#include <cstdint>

#include "sim/bus/bus.h"
#include "sim/bus/device.h"
#include "sim/bus/signal_recorder.h"
#include "sim/devices/pit8254.h"

namespace zeltra::sim {

class SystemControlPort : public Device {
 public:
  // Claims 0x61; `initial` holds the writable bits as the BIOS left them.
  SystemControlPort(Bus& bus, Pit8254& pit, uint8_t initial, SignalRecorder* recorder);

  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // What a read returns now, without a bus cycle.
  uint8_t value() const;

 private:
  Scheduler& scheduler_;
  Pit8254& pit_;
  uint8_t written_;
  SignalRecorder* recorder_;
  SignalRecorder::SignalId gateSignal_ = 0;
  SignalRecorder::SignalId speakerSignal_ = 0;
};

}  // namespace zeltra::sim
