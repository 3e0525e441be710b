#include "platform/dos/dos_run_control.h"

#include "platform/dos/dos_services.h"

// Set to 1 by the int 23h handler; plain memory in .bss, zeroed at startup.
extern "C" volatile uint8_t zeltraBreakSeen;
volatile uint8_t zeltraBreakSeen;
// 1 while standard output is written to a character device.
extern "C" volatile uint8_t zeltraDeviceWriting;
volatile uint8_t zeltraDeviceWriting;

// The two handlers are real-mode interrupt service routines, so they are
// written in 16-bit code of their own and end in a 16-bit IRET.
extern "C" void zeltraBreakHandler();
extern "C" void zeltraCriticalErrorHandler();

asm(R"(
    .pushsection .text.zeltra_handlers,"ax",@progbits
    .code16

# int 23h: DOS calls it with our registers as they were at the interrupted
# DOS call. Record the break in our data (CS is our DS too) and return with
# IRET, which tells DOS to make that call again. During a write to a
# character device, end the run here instead (function 4Ch, which DOS
# allows inside int 23h), with the break's exit code 255.
    .globl zeltraBreakHandler
zeltraBreakHandler:
    cmpb $0, %cs:zeltraDeviceWriting
    jne 1f
    movb $1, %cs:zeltraBreakSeen
    iret
1:  mov $0x4CFF, %ax
    int $0x21

# int 24h: answer 3, "fail": the DOS call that met the disk error returns
# with the carry flag set and an error code, and nobody is asked anything.
    .globl zeltraCriticalErrorHandler
zeltraCriticalErrorHandler:
    movb $3, %al
    iret

    .code16gcc
    .popsection
)");

namespace zeltra::dos {

namespace {

constexpr uint8_t kBreakVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;

}  // namespace

void installBreakAndCriticalErrorHandlers() {
  setInterruptVector(kBreakVector, zeltraBreakHandler);
  setInterruptVector(kCriticalErrorVector, zeltraCriticalErrorHandler);
}

void noteDeviceWrite(bool inProgress) {
  zeltraDeviceWriting = inProgress ? 1 : 0;
}

bool DosRunControl::breakPending() {
  return zeltraBreakSeen != 0;
}

void DosRunControl::endRun(uint8_t exitCode) {
  exitProcess(exitCode);
}

}  // namespace zeltra::dos
