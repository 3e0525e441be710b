// The DOS services ZELTRA.COM uses, reached through int 21h. The program is a
// .COM file: CS, DS, ES and SS all hold the segment of its program segment
// prefix, so every near pointer is a valid DS offset for DOS.
#pragma once

#include <stdint.h>

namespace zeltra::dos {

// DOS file handle; handle 1 is standard output, opened by DOS for us.
using Handle = uint16_t;
inline constexpr Handle kStandardOutput = 1;

// Writes `length` bytes to a handle (function 40h); returns false on an
// error or a short write. A length of 0 is not passed on: DOS would take it
// as "truncate the file here".
bool writeHandle(Handle handle, const uint8_t* bytes, uint16_t length);

// Reads up to `capacity` bytes (function 3Fh); returns how many, 0 at the
// end of the file, or -1 on an error.
int16_t readHandle(Handle handle, uint8_t* buffer, uint16_t capacity);

// DOS error codes, returned in AX with the carry flag set.
inline constexpr uint16_t kErrorFileNotFound = 0x02;
inline constexpr uint16_t kErrorPathNotFound = 0x03;

// Opens an existing file for reading (function 3Dh, access code 0); returns
// 0, or the DOS error code (2 file not found, 3 path not found, 4 too many
// open files, 5 access denied, 53h a critical error answered "fail"...).
uint16_t openForReading(const char* name, Handle& handle);

// Creates a file, or truncates an existing one, with the normal attribute
// (function 3Ch); a read-only file makes it fail.
bool createFile(const char* name, Handle& handle);

// Closes a handle (function 3Eh).
bool closeHandle(Handle handle);

// True when the handle is open on a character device rather than a disk
// file (IOCTL function 4400h, bit 7 of the device information).
bool isCharacterDevice(Handle handle);

// Points an interrupt vector at a handler in our code segment (function 25h).
void setInterruptVector(uint8_t vector, void (*handler)());

// Ends the program with an exit code (function 4Ch). DOS restores the int 22h,
// 23h and 24h vectors from the program segment prefix as it does so.
[[noreturn]] void exitProcess(uint8_t exitCode);

}  // namespace zeltra::dos
