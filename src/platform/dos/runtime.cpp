// The target of a pure virtual call; the block copies and fills the compiler
// may call are in platform/real_mode/memory_blocks.cpp.

#include "platform/dos/dos_services.h"

// A pure virtual call is a bug in the program: end it rather than run on.
extern "C" void __cxa_pure_virtual() {
  zeltra::dos::exitProcess(1);
}
