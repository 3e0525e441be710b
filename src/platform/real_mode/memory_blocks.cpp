// The block copies and fills the compiler may call on its own (for large
// structure copies and zeroing), for every 16-bit image. With the target of
// a pure virtual call, which each image supplies, they are the whole
// run-time library of ZELTRA.COM and of the boot image's program.

#include <stddef.h>
#include <stdint.h>

// ES = DS in both images, so the string instructions reach our data.
// The address-size prefix the assembler adds for (%edi) makes REP count ECX.
extern "C" void* memset(void* destination, int value, size_t count) {
  void* d = destination;
  asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return destination;
}

extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  void* d = destination;
  asm volatile("rep movsb %%ds:(%%esi), %%es:(%%edi)"
               : "+D"(d), "+S"(source), "+c"(count)
               :
               : "memory");
  return destination;
}

extern "C" void* memmove(void* destination, const void* source, size_t count) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  if (count == 0 || d <= s || d >= s + count)
    return memcpy(destination, source, count);
  // The destination overlaps the source from above: copy from the last byte
  // down, with the direction flag set for just this one instruction.
  uint8_t* lastD = d + count - 1;
  const uint8_t* lastS = s + count - 1;
  asm volatile("std\n\trep movsb %%ds:(%%esi), %%es:(%%edi)\n\tcld"
               : "+D"(lastD), "+S"(lastS), "+c"(count)
               :
               : "memory");
  return destination;
}
