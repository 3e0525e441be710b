// The BIOS services the boot image uses: video (int 10h), disk (int 13h)
// and keyboard (int 16h), and reads and writes of memory outside the
// program's own 64 KB segment. The program runs with CS = DS = ES = SS, so
// every near pointer is a valid DS and ES offset for the BIOS.
#pragma once

#include <stdint.h>

namespace zeltra::bios {

// AX, BX, CX, DX, SI and DI as passed to and returned by a BIOS service.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  uint16_t si;
  uint16_t di;
};

// Calls int 13h; false when it returns with the carry flag set (the status
// is then in AH). ES is kept: function 08h changes it.
bool callDisk(Registers& r);

// Sets the 80x25 colour text mode (mode 03h), which clears the screen.
void setTextMode();

// Loads 256 character shapes of 16 scan lines each into the character
// generator, for the text mode just set (function 1110h).
void loadFont(const uint8_t* shapes);

// Hides the hardware cursor.
void hideCursor();

// True when a key is waiting; `key` is then its scan code and character
// (function 01h), and the key stays in the buffer.
bool peekKey(uint16_t& key);

// Takes the next key from the buffer, waiting for one (function 00h): scan
// code in the high byte, character in the low byte.
uint16_t takeKey();

// Reads a byte of memory at segment:offset.
uint8_t farReadByte(uint16_t segment, uint16_t offset);

// Writes a byte of memory at segment:offset.
void farWriteByte(uint16_t segment, uint16_t offset, uint8_t value);

// Fills `count` words from segment:offset on with `value`.
void farFillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);

// Copies `count` words within one segment, from lower addresses to higher:
// right for moving a block down (towards lower addresses).
void farCopyWords(uint16_t segment, uint16_t to, uint16_t from, uint16_t count);

// Copies `count` bytes from segment:offset into our own segment.
void farReadBlock(uint16_t segment, uint16_t offset, uint8_t* to, uint16_t count);

// Ends in a loop that only waits for interrupts: for a PC with nothing left
// to do but to be restarted (Ctrl-Alt-Del, which the BIOS handles).
[[noreturn]] void haltForever();

}  // namespace zeltra::bios
