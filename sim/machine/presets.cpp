#include "sim/machine/presets.h"

namespace zeltra::sim {

namespace {

constexpr std::string_view kTypical =
    R"(# A PC as most are found: two serial ports, a printer and a joystick.
name = "typical"

[pic]
master_mask = 0xB8   # the BIOS serves IRQ 0, 1, 2 and 6 itself
slave_mask = 0x9D

[[uart]]
base = 0x3F8
model = "16550A"
irq = 4
card = "common"
registers = { divisor = 12, lcr = 0x03, mcr = 0x03 }   # 9600 8N1, DTR and RTS on
plug = {}   # a good loopback plug

[[uart]]
base = 0x2F8
model = "16450"
irq = 3
card = "common"
registers = { divisor = 0x60, lcr = 0x03 }   # 1200 8N1, nothing attached

[[parallel]]
base = 0x378
printer = true

[game_port]
joystick = true
axis_time_us = [570, 570, 0, 0]   # one stick, centred; no second stick
)";

constexpr std::string_view kEmpty = R"(# A PC with no serial, parallel or game port at all.
name = "empty"
)";

constexpr std::string_view kSharedIrq =
    R"(# COM1 and COM3 share IRQ 4: COM1's card is the common design, whose
# OUT2 driver holds the line low and blocks COM3; COM3's card can share,
# and carries the pull-down resistor such cards have, so the line idles low.
name = "shared-irq"

[pic]
idle_low_lines = [4]

[[uart]]
base = 0x3F8
model = "16550A"
irq = 4
card = "common"
registers = { divisor = 12, lcr = 0x03, mcr = 0x0B }   # a driver left OUT2 on

[[uart]]
base = 0x2F8
model = "16450"
irq = 3
card = "common"

[[uart]]
base = 0x3E8
model = "16550A"
irq = 4
card = "shareable"

[[parallel]]
base = 0x378
)";

constexpr std::string_view kPlugs = R"(# Four ports with loopback plugs, one good and three damaged.
name = "plugs"

[[uart]]
base = 0x3F8
model = "16550A"
irq = 4
registers = { divisor = 12, lcr = 0x03, mcr = 0x03 }
plug = {}

[[uart]]
base = 0x2F8
model = "16550A"
irq = 3
registers = { divisor = 12, lcr = 0x03, mcr = 0x03 }
plug = { max_good_baud = 57600 }   # a long, poor cable

[[uart]]
base = 0x3E8
model = "16450"
irq = 5
registers = { divisor = 12, lcr = 0x03, mcr = 0x03 }
[uart.plug]
dtr_ri = { connected = false }   # the RI wire was never soldered
rts_cts = { delay_us = 40 }      # a slow buffer on CTS

[[uart]]
base = 0x2E8
model = "8250"
irq = 7
registers = { divisor = 12, lcr = 0x03, mcr = 0x03 }
[uart.plug]
dtr_dcd = { stuck = "high" }   # DCD shorted to a high pin
corrupt_mask = 0x00
)";

constexpr std::string_view kSixteen =
    R"(# A sixteen-port serial board: one UART every eight ports from 0x100,
# all on IRQ 10 through drivers that share, with a pull-down on the line.
name = "sixteen"

[pic]
idle_low_lines = [10]

[[uart]]
base = 0x100
irq = 10
card = "shareable"
[[uart]]
base = 0x108
irq = 10
card = "shareable"
[[uart]]
base = 0x110
irq = 10
card = "shareable"
[[uart]]
base = 0x118
irq = 10
card = "shareable"
[[uart]]
base = 0x120
irq = 10
card = "shareable"
[[uart]]
base = 0x128
irq = 10
card = "shareable"
[[uart]]
base = 0x130
irq = 10
card = "shareable"
[[uart]]
base = 0x138
irq = 10
card = "shareable"
[[uart]]
base = 0x140
irq = 10
card = "shareable"
[[uart]]
base = 0x148
irq = 10
card = "shareable"
[[uart]]
base = 0x150
irq = 10
card = "shareable"
[[uart]]
base = 0x158
irq = 10
card = "shareable"
[[uart]]
base = 0x160
irq = 10
card = "shareable"
[[uart]]
base = 0x168
irq = 10
card = "shareable"
[[uart]]
base = 0x170
irq = 10
card = "shareable"
[[uart]]
base = 0x178
irq = 10
card = "shareable"
)";

constexpr std::string_view kFifo64 =
    R"(# A newer multi-I/O card with two 16750 UARTs, whose FIFOs grow to 64
# bytes. On COM1 a terminal program chose 64-byte mode and quit without
# reading a modem's last words; the modem has since made way for a
# loopback plug. COM2 is as the BIOS left it, FIFOs off.
name = "fifo64"

[[uart]]
base = 0x3F8
model = "16750"
irq = 4
plug = {}
[uart.registers]
divisor = 1   # 115200 baud
lcr = 0x03
mcr = 0x03
fcr = 0xE1    # FIFOs on, bit 5 written under DLAB: 64-byte mode, trigger at 56
received = [0x0D, 0x0A, 0x52, 0x49, 0x4E, 0x47, 0x0D, 0x0A,   # RING, three times,
            0x0D, 0x0A, 0x52, 0x49, 0x4E, 0x47, 0x0D, 0x0A,   # then NO CARRIER
            0x0D, 0x0A, 0x52, 0x49, 0x4E, 0x47, 0x0D, 0x0A,
            0x0D, 0x0A, 0x4E, 0x4F, 0x20, 0x43, 0x41, 0x52, 0x52, 0x49, 0x45, 0x52, 0x0D, 0x0A]

[[uart]]
base = 0x2F8
model = "16750"
irq = 3
registers = { divisor = 12, lcr = 0x03 }

[[parallel]]
base = 0x378
printer = true
)";

}  // namespace

const std::vector<Preset>& presets() {
  static const std::vector<Preset> all = {
      {"typical", "COM1 16550A/IRQ 4 with plug, COM2 16450/IRQ 3, LPT1 printer, game port",
       kTypical},
      {"empty", "no serial, parallel or game ports", kEmpty},
      {"shared-irq", "COM1 (blocking card) and COM3 (shareable) on IRQ 4, COM2 on IRQ 3",
       kSharedIrq},
      {"sixteen", "16 UARTs on IRQ 10 on a multiport board with shareable drivers", kSixteen},
      {"plugs", "good and damaged loopback plugs on COM1-COM4", kPlugs},
      {"fifo64", "COM1 16750/IRQ 4 in 64-byte mode, 38 characters unread, plug; COM2 16750/IRQ 3",
       kFifo64},
  };
  return all;
}

const Preset* findPreset(std::string_view name) {
  for (const Preset& preset : presets()) {
    if (preset.name == name)
      return &preset;
  }
  return nullptr;
}

}  // namespace zeltra::sim
