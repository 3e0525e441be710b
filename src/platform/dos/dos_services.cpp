#include "platform/dos/dos_services.h"

namespace zeltra::dos {

namespace {

// Function numbers, loaded into AH.
constexpr uint8_t kCreateFile = 0x3C;
constexpr uint8_t kOpenFile = 0x3D;
constexpr uint8_t kCloseHandle = 0x3E;
constexpr uint8_t kReadHandle = 0x3F;
constexpr uint8_t kWriteHandle = 0x40;
constexpr uint8_t kIoctl = 0x44;
constexpr uint8_t kSetInterruptVector = 0x25;
constexpr uint8_t kExitProcess = 0x4C;

constexpr uint8_t kOpenReadOnly = 0x00;         // AL of function 3Dh
constexpr uint8_t kIoctlGetDeviceInfo = 0x00;   // AL of function 44h
constexpr uint16_t kDeviceInfoIsDevice = 0x80;  // DX bit 7: a character device
constexpr uint16_t kNormalAttribute = 0x0000;   // CX of function 3Ch

// AX, BX, CX and DX as passed to and returned by int 21h.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};

uint16_t functionAx(uint8_t function, uint8_t al) {
  return static_cast<uint16_t>(function << 8 | al);
}

uint16_t offsetOf(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Calls DOS; false when it returns with the carry flag set (an error code
// is then in AX). DOS keeps every register it does not answer in.
bool callDos(Registers& r) {
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
               :
               : "memory");
  return !carry;
}

}  // namespace

bool writeHandle(Handle handle, const uint8_t* bytes, uint16_t length) {
  if (length == 0)
    return true;
  Registers r = {functionAx(kWriteHandle, 0), handle, length, offsetOf(bytes)};
  return callDos(r) && r.ax == length;
}

int16_t readHandle(Handle handle, uint8_t* buffer, uint16_t capacity) {
  Registers r = {functionAx(kReadHandle, 0), handle, capacity, offsetOf(buffer)};
  if (!callDos(r))
    return -1;
  return static_cast<int16_t>(r.ax);
}

uint16_t openForReading(const char* name, Handle& handle) {
  Registers r = {functionAx(kOpenFile, kOpenReadOnly), 0, 0, offsetOf(name)};
  if (!callDos(r))
    return r.ax;
  handle = r.ax;
  return 0;
}

bool createFile(const char* name, Handle& handle) {
  Registers r = {functionAx(kCreateFile, 0), 0, kNormalAttribute, offsetOf(name)};
  if (!callDos(r))
    return false;
  handle = r.ax;
  return true;
}

bool closeHandle(Handle handle) {
  Registers r = {functionAx(kCloseHandle, 0), handle, 0, 0};
  return callDos(r);
}

bool isCharacterDevice(Handle handle) {
  Registers r = {functionAx(kIoctl, kIoctlGetDeviceInfo), handle, 0, 0};
  return callDos(r) && (r.dx & kDeviceInfoIsDevice) != 0;
}

void setInterruptVector(uint8_t vector, void (*handler)()) {
  // DS:DX is the handler's address; DS is our code segment too.
  Registers r = {functionAx(kSetInterruptVector, vector), 0, 0,
                 offsetOf(reinterpret_cast<const void*>(handler))};
  callDos(r);
}

void exitProcess(uint8_t exitCode) {
  Registers r = {functionAx(kExitProcess, exitCode), 0, 0, 0};
  callDos(r);
  __builtin_unreachable();
}

}  // namespace zeltra::dos
