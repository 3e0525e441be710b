// Descriptors 0, 1 and 2 at the start of a process. A program started with
// one of them closed would have its next open() land there: the trace file
// would become standard output and receive the report.
#pragma once

namespace zeltra::posix {

// Opens /dev/null on each of descriptors 0 to 2 that is closed (read-only on
// 0, write-only on 1 and 2). Call it first thing in main(), before any file
// is opened. False when /dev/null could not be put in place.
bool openNullOnClosedStandardDescriptors();

}  // namespace zeltra::posix
