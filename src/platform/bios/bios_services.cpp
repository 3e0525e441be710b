#include "platform/bios/bios_services.h"

namespace zeltra::bios {

namespace {

constexpr uint16_t kSetMode03 = 0x0003;       // AH 00h, AL mode 03h: 80x25 text
constexpr uint16_t kLoadUserFont = 0x1110;    // AH 11h, AL 10h
constexpr uint16_t kSetCursorShape = 0x0100;  // AH 01h
constexpr uint16_t kCursorOff = 0x2000;       // CH bit 5: no cursor
constexpr uint16_t kFontHeight16 = 0x1000;    // BH 16 scan lines, BL block 0
constexpr uint16_t kCharacterCount = 256;
constexpr uint16_t kKeyStatus = 0x0100;  // AH 01h
constexpr uint16_t kKeyRead = 0x0000;    // AH 00h

void callVideo(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  // Some video BIOSes change BP and SI; keep them.
  asm volatile("push %%bp\n\tpush %%si\n\tint $0x10\n\tpop %%si\n\tpop %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "memory", "cc");
}

}  // namespace

bool callDisk(Registers& r) {
  bool carry;
  asm volatile("pushw %%es\n\tpush %%bp\n\tint $0x13\n\tpop %%bp\n\tpopw %%es"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di)
               :
               : "memory");
  return !carry;
}

void setTextMode() {
  callVideo(kSetMode03, 0, 0, 0);
}

void loadFont(const uint8_t* shapes) {
  // ES:BP points at the table; ES is already our segment.
  uint16_t ax = kLoadUserFont;
  uint16_t bx = kFontHeight16;
  uint16_t cx = kCharacterCount;
  uint16_t dx = 0;
  uint16_t table = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shapes));
  asm volatile("push %%bp\n\tpush %%si\n\tmov %%di, %%bp\n\tint $0x10\n\tpop %%si\n\tpop %%bp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+D"(table)
               :
               : "memory", "cc");
}

void hideCursor() {
  callVideo(kSetCursorShape, 0, kCursorOff, 0);
}

bool peekKey(uint16_t& key) {
  bool none;
  uint16_t ax = kKeyStatus;
  asm volatile("int $0x16" : "=@ccz"(none), "+a"(ax) : : "memory");
  key = ax;
  return !none;
}

uint16_t takeKey() {
  uint16_t ax = kKeyRead;
  asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
  return ax;
}

uint8_t farReadByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  uint32_t at = offset;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(at)
               : "memory");
  return value;
}

void farWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
  uint32_t at = offset;
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
               :
               : "r"(segment), "r"(at), "q"(value)
               : "memory");
}

void farFillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  uint32_t at = offset;
  uint32_t n = count;
  asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosw %%ax, %%es:(%%edi)\n\tpopw %%es"
               : "+D"(at), "+c"(n)
               : "r"(segment), "a"(value)
               : "memory");
}

void farCopyWords(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
  uint32_t destination = to;
  uint32_t source = from;
  uint32_t n = count;
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%ds\n\tmovw %w3, %%es\n\t"
      "rep movsw %%ds:(%%esi), %%es:(%%edi)\n\tpopw %%es\n\tpopw %%ds"
      : "+D"(destination), "+S"(source), "+c"(n)
      : "r"(segment)
      : "memory");
}

void farReadBlock(uint16_t segment, uint16_t offset, uint8_t* to, uint16_t count) {
  uint32_t source = offset;
  uint32_t n = count;
  asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb %%ds:(%%esi), %%es:(%%edi)\n\tpopw %%ds"
               : "+D"(to), "+S"(source), "+c"(n)
               : "r"(segment)
               : "memory");
}

void haltForever() {
  for (;;)
    asm volatile("sti\n\thlt" : : : "memory");
}

}  // namespace zeltra::bios
