// Register map of the 8250, 16450, 16550A and 16750 UARTs: offsets from the
// port's base address, and under each register the bits it holds, named with
// the register's prefix. The diagnostic and the simulated UART both use these.
#pragma once

#include <stdint.h>

namespace zeltra {

// A UART decodes eight consecutive ports, offsets 0 to 7.
inline constexpr uint16_t kUartRegisterCount = 8;
// The highest base whose eight ports all lie below the top of the 16-bit
// port space. Above it no UART can be decoded, and the register arithmetic
// would wrap round to port 0, the DMA controller.
inline constexpr uint16_t kHighestUartBase = 0x10000 - kUartRegisterCount;

// ---- Registers reached while LCR.DLAB is clear --------------------------

inline constexpr uint16_t RBR = 0;  // In: receive buffer
inline constexpr uint16_t THR = 0;  // Out: transmit holding register

inline constexpr uint16_t IER = 1;          // In/Out: interrupt enable
inline constexpr uint8_t IER_ERBFI = 0x01;  //   received data available
inline constexpr uint8_t IER_ETBEI = 0x02;  //   transmit holding register empty
inline constexpr uint8_t IER_ELSI = 0x04;   //   receiver line status
inline constexpr uint8_t IER_EDSSI = 0x08;  //   modem status
inline constexpr uint8_t IER_MASK = 0x0F;   //   bits 4-7 read as 0

// ---- Divisor latch, at offsets 0 and 1 while LCR.DLAB is set ------------

inline constexpr uint16_t DLL = 0;  // In/Out: divisor latch, low byte
inline constexpr uint16_t DLM = 1;  // In/Out: divisor latch, high byte

// ---- Registers independent of DLAB --------------------------------------

inline constexpr uint16_t IIR = 2;               // In: interrupt identification
inline constexpr uint8_t IIR_NO_INT = 0x01;      //   1: no interrupt pending
inline constexpr uint8_t IIR_ID_MASK = 0x0E;     //   source of the pending interrupt:
inline constexpr uint8_t IIR_ID_MODEM = 0x00;    //     modem status (lowest priority)
inline constexpr uint8_t IIR_ID_THRE = 0x02;     //     THR empty
inline constexpr uint8_t IIR_ID_RDA = 0x04;      //     received data available
inline constexpr uint8_t IIR_ID_LINE = 0x06;     //     receiver line status (highest)
inline constexpr uint8_t IIR_ID_TIMEOUT = 0x0C;  //     character time-out (FIFO mode)
// Bits 7-6 follow FCR bit 0. Both 16550 parts set bit 7 with FIFOs enabled;
// only the 16550A and the 16750, whose FIFOs work, set bit 6 as well. The
// 8250 and 16450 read 0 in both.
inline constexpr uint8_t IIR_FIFOS_ENABLED = 0x80;  //   FIFOs enabled (16550, 16550A, 16750)
inline constexpr uint8_t IIR_FIFOS_WORKING = 0x40;  //   FIFOs enabled and usable (16550A, 16750)
inline constexpr uint8_t IIR_FIFO_MASK = 0xC0;
inline constexpr uint8_t IIR_64_BYTE_FIFOS = 0x20;  //   FIFOs enabled in 64-byte mode (16750)

inline constexpr uint16_t FCR = 2;                 // Out: FIFO control (16550, 16550A, 16750)
inline constexpr uint8_t FCR_ENABLE = 0x01;        //   FIFO enable
inline constexpr uint8_t FCR_CLEAR_RX = 0x02;      //   receiver FIFO reset
inline constexpr uint8_t FCR_CLEAR_TX = 0x04;      //   transmitter FIFO reset
inline constexpr uint8_t FCR_DMA_MODE = 0x08;      //   RXRDY/TXRDY mode 1
inline constexpr uint8_t FCR_64_BYTE = 0x20;       //   64-byte FIFOs (16750): taken only under DLAB
inline constexpr uint8_t FCR_TRIGGER_MASK = 0xC0;  //   receiver trigger level in characters
inline constexpr uint8_t FCR_TRIGGER_SHIFT = 6;    //   (a 16750 in 64-byte mode in brackets):
inline constexpr uint8_t FCR_TRIGGER_1 = 0x00;     //     1 (1)
inline constexpr uint8_t FCR_TRIGGER_4 = 0x40;     //     4 (16)
inline constexpr uint8_t FCR_TRIGGER_8 = 0x80;     //     8 (32)
inline constexpr uint8_t FCR_TRIGGER_14 = 0xC0;    //     14 (56)

inline constexpr uint16_t LCR = 3;                     // In/Out: line control
inline constexpr uint8_t LCR_WORD_LENGTH_MASK = 0x03;  //   5 + value data bits
inline constexpr uint8_t LCR_STOP_BITS = 0x04;         //   2 stop bits (1.5 with 5 data bits)
inline constexpr uint8_t LCR_PARITY_ENABLE = 0x08;
inline constexpr uint8_t LCR_EVEN_PARITY = 0x10;
inline constexpr uint8_t LCR_STICK_PARITY = 0x20;
inline constexpr uint8_t LCR_BREAK = 0x40;  //   holds SOUT spacing
inline constexpr uint8_t LCR_DLAB = 0x80;   //   divisor latch access

inline constexpr uint16_t MCR = 4;         // In/Out: modem control
inline constexpr uint8_t MCR_DTR = 0x01;   //   data terminal ready output
inline constexpr uint8_t MCR_RTS = 0x02;   //   request to send output
inline constexpr uint8_t MCR_OUT1 = 0x04;  //   user output 1
inline constexpr uint8_t MCR_OUT2 =
    0x08;  //   user output 2: gates INTR onto the IRQ line on PC cards
inline constexpr uint8_t MCR_LOOP = 0x10;  //   internal loopback
inline constexpr uint8_t MCR_MASK = 0x1F;  //   bits 5-7 read as 0
// The four outputs that leave the chip on pins.
inline constexpr uint8_t MCR_OUTPUTS = MCR_DTR | MCR_RTS | MCR_OUT1 | MCR_OUT2;
// MCR with OUT2 and LOOP cleared: the quiet state of a port under test.
inline constexpr uint8_t MCR_QUIET_MASK = static_cast<uint8_t>(~(MCR_OUT2 | MCR_LOOP));
inline constexpr uint8_t MCR_NO_OUT2_MASK = static_cast<uint8_t>(~MCR_OUT2);

inline constexpr uint16_t LSR = 5;                  // In: line status
inline constexpr uint8_t LSR_DR = 0x01;             //   data ready
inline constexpr uint8_t LSR_OE = 0x02;             //   overrun error
inline constexpr uint8_t LSR_PE = 0x04;             //   parity error
inline constexpr uint8_t LSR_FE = 0x08;             //   framing error
inline constexpr uint8_t LSR_BI = 0x10;             //   break interrupt
inline constexpr uint8_t LSR_THRE = 0x20;           //   transmit holding register empty
inline constexpr uint8_t LSR_TEMT = 0x40;           //   transmitter empty
inline constexpr uint8_t LSR_RX_FIFO_ERROR = 0x80;  //   16550A in FIFO mode
// The four receive errors, which a read of LSR clears.
inline constexpr uint8_t LSR_ERROR_MASK = LSR_OE | LSR_PE | LSR_FE | LSR_BI;
// DR together with the four receive errors.
inline constexpr uint8_t LSR_RECEIVE_MASK = LSR_DR | LSR_ERROR_MASK;

inline constexpr uint16_t MSR = 6;         // In: modem status
inline constexpr uint8_t MSR_DCTS = 0x01;  //   delta CTS
inline constexpr uint8_t MSR_DDSR = 0x02;  //   delta DSR
inline constexpr uint8_t MSR_TERI = 0x04;  //   trailing edge of RI
inline constexpr uint8_t MSR_DDCD = 0x08;  //   delta DCD
inline constexpr uint8_t MSR_CTS = 0x10;   //   clear to send input
inline constexpr uint8_t MSR_DSR = 0x20;   //   data set ready input
inline constexpr uint8_t MSR_RI = 0x40;    //   ring indicator input
inline constexpr uint8_t MSR_DCD = 0x80;   //   data carrier detect input
inline constexpr uint8_t MSR_DELTA_MASK = 0x0F;
// The four inputs that reach the chip on pins.
inline constexpr uint8_t MSR_INPUTS = MSR_CTS | MSR_DSR | MSR_RI | MSR_DCD;
// The three inputs a loopback plug wires to DTR.
inline constexpr uint8_t MSR_DTR_INPUTS = MSR_DSR | MSR_RI | MSR_DCD;

inline constexpr uint16_t SCR = 7;  // In/Out: scratch (not on the 8250)

// ---- FIFO depths ---------------------------------------------------------

// Characters each FIFO holds: a 16550A's, and a 16750's in 64-byte mode.
inline constexpr uint8_t kUart16550AFifoDepth = 16;
inline constexpr uint8_t kUart16750FifoDepth = 64;
// The most characters a receiver of the family holds: that many reads of
// RBR empty a full one.
inline constexpr uint8_t kDeepestUartFifo = kUart16750FifoDepth;

// ---- Baud generator ------------------------------------------------------

// The crystal of a PC serial card, 1.8432 MHz. The generator divides it by
// the divisor latch; sixteen of its cycles make one bit time.
inline constexpr uint32_t kUartCrystalHz = 1843200;
inline constexpr uint32_t kUartClocksPerBit = 16;
// baud = 115200 / divisor.
inline constexpr uint32_t kUartBaudClock = kUartCrystalHz / kUartClocksPerBit;

}  // namespace zeltra
