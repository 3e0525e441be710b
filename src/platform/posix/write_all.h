// Writing a whole buffer to a descriptor, which a single write(2) may not do.
#pragma once

#include <stddef.h>

namespace zeltra::posix {

// Writes every byte to `fd`, going on after signals and short writes; false
// when a write fails or writes nothing.
bool writeAll(int fd, const void* bytes, size_t length);

}  // namespace zeltra::posix
