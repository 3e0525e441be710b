// Runs in the QEMU guest around the diagnostic.
//
// qemu_pc_facts: prints the behaviours of QEMU's PC devices that the expected
// reports rest on, where they differ from a real PC (expected/README.md), and
// that a byte sent on the echo port comes back unchanged. Should a QEMU
// update change one of them, this output shows which, rather than leaving a
// puzzling report.
//
// qemu_pc_facts state: prints the interrupt controllers' masks and the
// registers of the four UARTs, before and after the diagnostic, to show what
// a run leaves changed.
//
// qemu_pc_facts masks [MASTER SLAVE]: prints both masks as two hex bytes,
// "FF FF", or sets them to MASTER and SLAVE (hex) and prints nothing.
//
// qemu_pc_facts uart BASE [LCR MCR IER DIVISOR]: prints that UART's line
// control, modem control, interrupt enable and divisor as hex, "00 08 00
// 000C", or sets them to these values (hex) and prints nothing. A scenario
// sets a UART to a state of its own this way and puts it back afterwards.
//
// qemu_pc_facts mark BYTE: writes BYTE (hex) to LPT1's data latch, which no
// run of the diagnostic writes and QEMU's trace of the parallel port shows:
// two such writes mark a stretch of the trace.
//
// qemu_pc_facts rewrite PORT...: writes to each port (hex) the byte it reads
// there, which changes nothing, so that QEMU's trace between two marks shows
// what a write to each of them looks like.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "base/port_table.h"
#include "hw/board_ports.h"
#include "hw/pic_registers.h"
#include "hw/uart_registers.h"
#include "platform/linux/direct_port_io.h"
#include "platform/linux/port_access.h"

namespace {

using namespace zeltra;
using zeltra::linux_host::DirectPortIo;

constexpr uint16_t kCom1 = 0x3F8;  // IRQ 4 in the guest
constexpr uint16_t kCom2 = 0x2F8;  // IRQ 3
constexpr uint16_t kCom3 = 0x3E8;  // IRQ 4
// IRQ 5; its character device hands every byte it transmits back to its
// receiver, as a plug's TXD-RXD wire would. Nothing answers at 2E8.
constexpr uint16_t kEchoPort = 0x2A0;
constexpr uint16_t kUarts[] = {kCom1, kCom2, kCom3, kEchoPort};

// How long a byte may take to come back through the host. It normally takes
// well under a millisecond, but the host may be loaded: this is only a
// backstop that keeps a lost byte from holding up the guest.
constexpr long kEchoBoundSeconds = 10;

uint16_t requests(PortIo& io) {
  io.outByte(kPicMasterCommand, kOcw3ReadIrr);
  return io.inByte(kPicMasterCommand);
}

const char* state(bool requested) {
  return requested ? "requested" : "not requested";
}

// The request bit of the UART's line: while its THR-empty interrupt is
// enabled with OUT2 off, and after the interrupt is disabled again.
void requestLatch(PortIo& io, const char* name, uint16_t base, uint8_t irq) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  const uint8_t savedIer = io.inByte(base + IER);
  const uint8_t savedMcr = io.inByte(base + MCR);
  io.outByte(base + IER, 0);
  io.outByte(base + MCR, 0);
  bool before = requests(io) & bit;
  io.outByte(base + IER, IER_ETBEI);
  bool during = requests(io) & bit;
  io.outByte(base + IER, 0);
  const uint8_t identification = io.inByte(base + IIR);
  bool after = requests(io) & bit;
  io.outByte(base + MCR, savedMcr);
  io.outByte(base + IER, savedIer);
  printf(
      "%s IRQ %u before: %s; THRE interrupt with OUT2 off: %s; interrupt disabled (IIR %02X): "
      "%s\r\n",
      name, irq, state(before), state(during), identification, state(after));
}

void modemInputs(PortIo& io, const char* name, uint16_t base) {
  const uint8_t savedMcr = io.inByte(base + MCR);
  printf("%s MSR inputs with MCR", name);
  for (uint8_t mcr :
       {uint8_t{0}, uint8_t{MCR_DTR | MCR_RTS}, uint8_t{MCR_DTR | MCR_RTS | MCR_OUT1 | MCR_OUT2}}) {
    io.outByte(base + MCR, mcr);
    printf(" %02X: %02X", mcr, io.inByte(base + MSR) & 0xF0);
  }
  io.outByte(base + MCR, MCR_DTR | MCR_RTS | MCR_LOOP);
  printf("; in loop mode with MCR %02X: %02X\r\n", MCR_DTR | MCR_RTS | MCR_LOOP,
         io.inByte(base + MSR) & 0xF0);
  io.outByte(base + MCR, savedMcr);
}

time_t monotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec;
}

// Polls LSR until one of `bits` is set or the bound has passed.
bool waitForLineStatus(PortIo& io, uint16_t base, uint8_t bits) {
  const time_t deadline = monotonicSeconds() + kEchoBoundSeconds;
  while ((io.inByte(base + LSR) & bits) == 0) {
    if (monotonicSeconds() > deadline)
      return false;
  }
  return true;
}

// Sends four bytes, one at a time in 8N1, and prints each byte as it came
// back ("--" for one that did not within the bound). Whatever was waiting in
// the receiver is read first; LCR, MCR and IER are put back.
void echoedBytes(PortIo& io, uint16_t base) {
  const uint8_t savedLcr = io.inByte(base + LCR);
  const uint8_t savedMcr = io.inByte(base + MCR);
  const uint8_t savedIer = io.inByte(base + IER);
  io.outByte(base + IER, 0);
  io.outByte(base + LCR, LCR_WORD_LENGTH_MASK);  // 8 data bits, 1 stop bit, no parity
  for (int stale = 0; stale < 64 && (io.inByte(base + LSR) & LSR_DR) != 0; ++stale)
    io.inByte(base + RBR);
  printf("echo port %04X: sent", base);
  const uint8_t sent[] = {0x00, 0x55, 0xAA, 0xFF};
  char received[sizeof sent * 3 + 1] = {};
  for (size_t k = 0; k < sizeof sent; ++k) {
    printf(" %02X", sent[k]);
    const bool room = waitForLineStatus(io, base, LSR_THRE);
    if (room)
      io.outByte(base + THR, sent[k]);
    if (room && waitForLineStatus(io, base, LSR_DR))
      snprintf(received + 3 * k, 4, " %02X", io.inByte(base + RBR));
    else
      snprintf(received + 3 * k, 4, " --");
  }
  printf(", received%s\r\n", received);
  io.outByte(base + LCR, savedLcr);
  io.outByte(base + MCR, savedMcr);
  io.outByte(base + IER, savedIer);
}

// Masks, and every UART's IER, IIR, LCR, MCR and divisor; LCR is put back
// after the divisor is read.
void printState(PortIo& io) {
  printf("master mask %02X, slave mask %02X\r\n", io.inByte(kPicMasterMask),
         io.inByte(kPicSlaveMask));
  for (uint16_t base : kUarts) {
    const uint8_t lcr = io.inByte(base + LCR);
    const uint8_t ier = io.inByte(base + IER);
    const uint8_t iir = io.inByte(base + IIR);
    const uint8_t mcr = io.inByte(base + MCR);
    io.outByte(base + LCR, lcr | LCR_DLAB);
    const unsigned divisor =
        static_cast<unsigned>(io.inByte(base + DLL) | io.inByte(base + DLM) << 8);
    io.outByte(base + LCR, lcr);
    printf("%04X: IER %02X IIR %02X LCR %02X MCR %02X divisor %u\r\n", base, ier, iir, lcr, mcr,
           divisor);
  }
}

// A number in hex ("7B", "ff") that fits `Number`; false for anything else.
template <typename Number>
bool parseHex(const char* text, Number& value) {
  char* end = nullptr;
  unsigned long number = strtoul(text, &end, 16);
  if (text[0] == '\0' || *end != '\0' || number > static_cast<Number>(~Number{0}))
    return false;
  value = static_cast<Number>(number);
  return true;
}

int masks(PortIo& io, int argc, char** argv) {
  if (argc == 2) {
    printf("%02X %02X\n", io.inByte(kPicMasterMask), io.inByte(kPicSlaveMask));
    return 0;
  }
  uint8_t master = 0;
  uint8_t slave = 0;
  if (argc != 4 || !parseHex(argv[2], master) || !parseHex(argv[3], slave)) {
    fprintf(stderr, "usage: qemu_pc_facts masks [MASTER SLAVE]\n");
    return 2;
  }
  io.outByte(kPicMasterMask, master);
  io.outByte(kPicSlaveMask, slave);
  return 0;
}

bool isGuestUart(uint16_t base) {
  for (uint16_t known : kUarts) {
    if (known == base)
      return true;
  }
  return false;
}

int uart(PortIo& io, int argc, char** argv) {
  uint16_t base = 0;
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  uint8_t ier = 0;
  uint16_t divisor = 0;
  if ((argc != 3 && argc != 7) || !parseHex(argv[2], base) || !isGuestUart(base) ||
      (argc == 7 && (!parseHex(argv[3], lcr) || !parseHex(argv[4], mcr) ||
                     !parseHex(argv[5], ier) || !parseHex(argv[6], divisor)))) {
    fprintf(stderr, "usage: qemu_pc_facts uart BASE [LCR MCR IER DIVISOR], BASE a guest UART\n");
    return 2;
  }
  if (argc == 3) {
    const uint8_t found = io.inByte(base + LCR);
    io.outByte(base + LCR, static_cast<uint8_t>(found & ~LCR_DLAB));
    const uint8_t foundIer = io.inByte(base + IER);
    io.outByte(base + LCR, static_cast<uint8_t>(found | LCR_DLAB));
    const unsigned foundDivisor =
        static_cast<unsigned>(io.inByte(base + DLL) | io.inByte(base + DLM) << 8);
    io.outByte(base + LCR, found);
    printf("%02X %02X %02X %04X\n", found, io.inByte(base + MCR), foundIer, foundDivisor);
    return 0;
  }
  io.outByte(base + LCR, LCR_DLAB);
  io.outByte(base + DLL, static_cast<uint8_t>(divisor));
  io.outByte(base + DLM, static_cast<uint8_t>(divisor >> 8));
  io.outByte(base + LCR, static_cast<uint8_t>(lcr & ~LCR_DLAB));
  io.outByte(base + IER, ier);
  io.outByte(base + MCR, mcr);
  io.outByte(base + LCR, lcr);
  return 0;
}

int mark(PortIo& io, int argc, char** argv) {
  uint8_t value = 0;
  if (argc != 3 || !parseHex(argv[2], value)) {
    fprintf(stderr, "usage: qemu_pc_facts mark BYTE\n");
    return 2;
  }
  constexpr uint16_t kLpt1Data = kLpt1Base + kLptDataOffset;
  if (linux_host::grantPortAccess({{kLpt1Data, 1}}) != linux_host::AccessRefusal::None) {
    fprintf(stderr, "no access to the parallel port\n");
    return 1;
  }
  io.outByte(kLpt1Data, value);
  return 0;
}

int rewrite(PortIo& io, int argc, char** argv) {
  for (int k = 2; k < argc; ++k) {
    char* end = nullptr;
    unsigned long port = strtoul(argv[k], &end, 16);
    if (argv[k][0] == '\0' || *end != '\0' || port > 0xFFFF ||
        linux_host::grantPortAccess({{static_cast<uint16_t>(port), 1}}) !=
            linux_host::AccessRefusal::None) {
      fprintf(stderr, "qemu_pc_facts rewrite: no access to port %s\n", argv[k]);
      return 1;
    }
    io.outByte(static_cast<uint16_t>(port), io.inByte(static_cast<uint16_t>(port)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PortTable table = {};
  for (uint16_t base : kUarts)
    table.ports[++table.count].base = base;
  if (linux_host::grantPortAccess(linux_host::runPortRanges(table)) !=
      linux_host::AccessRefusal::None) {
    fprintf(stderr, "no port access\n");
    return 1;
  }
  DirectPortIo io;
  if (argc > 1 && strcmp(argv[1], "state") == 0) {
    printState(io);
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "masks") == 0)
    return masks(io, argc, argv);
  if (argc > 1 && strcmp(argv[1], "uart") == 0)
    return uart(io, argc, argv);
  if (argc > 1 && strcmp(argv[1], "mark") == 0)
    return mark(io, argc, argv);
  if (argc > 1 && strcmp(argv[1], "rewrite") == 0)
    return rewrite(io, argc, argv);
  const uint8_t savedMask = io.inByte(kPicMasterMask);
  io.outByte(kPicMasterMask, savedMask | 0x18);  // IRQ 3 and 4 masked: nothing acknowledges them
  requestLatch(io, "COM1", kCom1, 4);
  requestLatch(io, "COM2", kCom2, 3);
  io.outByte(kPicMasterMask, savedMask);
  modemInputs(io, "COM1", kCom1);
  modemInputs(io, "COM2", kCom2);
  modemInputs(io, "echo port", kEchoPort);
  echoedBytes(io, kEchoPort);
  return 0;
}
