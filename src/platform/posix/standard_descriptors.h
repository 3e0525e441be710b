// Descriptors 0, 1 and 2 at the start of a process. A program started with
// one of them closed would have its next open() land there: the trace file
// would become standard output and receive the report.
#pragma once

namespace zeltra::posix {

// Opens /dev/null on each of descriptors 0 to 2 that is closed (read-only on
// 0, write-only on 1 and 2). Call it first thing in main(), before any file
// is opened. False when /dev/null could not be put in place.
bool openNullOnClosedStandardDescriptors();

// What a program says, after its name, when that failed.
inline constexpr char kNoNullForClosedDescriptors[] =
    "cannot open /dev/null in place of a closed standard input, output or error";

}  // namespace zeltra::posix
