// The first instructions of ZELTRA.COM, at offset 100h of its segment. DOS
// starts a .COM program with CS = DS = ES = SS = its program segment prefix
// and SP at the top of the memory it got (FFFEh when it got 64 KB or more);
// the stack grows down from there towards .bss.
// The compiler's code is 386 code in 16-bit segments, so the startup checks
// the processor and DOS before any of it runs, then zeroes .bss and calls
// zeltraMain, which never returns.
//
// Exit code 1 with a message: the program cannot run on this machine.

#include "platform/real_mode/startup_macros.h"

asm(R"(
    .pushsection .text.zeltra_entry,"ax",@progbits
    .code16

    # Room the stack needs below SP once .bss ends: the deepest call chain
    # of the run (the report writer's buffer and fields, the port table)
    # plus headroom for DOS and the interrupt handlers that borrow our stack.
    .set kStackReserve, 0x1000

    .globl _start
_start:
    cld

    # Plain 8086 code until the processor is known to be a 386 or later.
    zeltraRequire386 .Lnot386

    # Function 30h: AL is the major version, AH the minor one (3.10 gives 3
    # and 10; DOS 1 gives 0 and knows no handles). The critical-error answer
    # "fail" is offered from DOS 3.1 on; an older DOS takes it for "abort"
    # and ends the program without its report.
    mov $0x3000, %ax
    int $0x21
    cmp $3, %al
    jb .LoldDos
    ja .LdosKnown
    cmp $10, %ah
    jb .LoldDos
.LdosKnown:

    # With less than 64 KB in our memory block, DOS should have put SP at the
    # block's end, but not every DOS does (DOSBox leaves it at FFFEh, beyond
    # the block): bring it down to the block's end, read from the word at
    # 02h of the program segment prefix (the segment just past our block).
    mov 0x02, %ax
    mov %cs, %dx
    sub %dx, %ax
    cmp $0x1000, %ax
    jae .LstackInBlock
    shl $4, %ax
    cmp %ax, %sp
    jbe .LstackInBlock
    mov %ax, %sp
.LstackInBlock:

    # The stack must not grow down into .bss.
    cmp $(_end + kStackReserve), %sp
    jb .LnoMemory

    # The compiled code addresses memory through the 32-bit registers, so
    # the upper half of ESP must be 0; DOS sets only SP.
    movzwl %sp, %esp
    and $0xFFFC, %sp

    zeltraRunMain

.Lnot386:
    mov $.LmessageNot386, %dx
    jmp .Lfail
.LoldDos:
    mov $.LmessageOldDos, %dx
    jmp .Lfail
.LnoMemory:
    mov $.LmessageNoMemory, %dx
.Lfail:
    mov $0x09, %ah
    int $0x21
    mov $0x4C01, %ax
    int $0x21

.LmessageNot386:
    .ascii "ZELTRA needs an 80386 processor or later.\r\n$"
.LmessageOldDos:
    .ascii "ZELTRA needs DOS 3.1 or later.\r\n$"
.LmessageNoMemory:
    .ascii "ZELTRA needs more free memory: unload resident programs.\r\n$"

    .code16gcc
    .popsection
)");
