// The target of a pure virtual call; the block copies and fills the compiler
// may call are in platform/real_mode/memory_blocks.cpp.

#include "platform/bios/bios_services.h"

// A pure virtual call is a bug in the program: stop rather than run on.
extern "C" void __cxa_pure_virtual() {
  zeltra::bios::haltForever();
}
