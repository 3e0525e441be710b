// Compiled at configure time with the real-mode flags: when this builds,
// the compiler can make 16-bit real-mode code (ZELTRA.COM, the boot image).
#include <stdint.h>

struct Port {
  virtual uint8_t read(uint16_t port) = 0;
};

struct RealModePort final : Port {
  uint8_t read(uint16_t port) override {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
  }
};

extern "C" uint8_t zeltraProbe(uint16_t port) {
  RealModePort io;
  Port& p = io;
  return static_cast<uint8_t>(p.read(port) / 10u);
}
