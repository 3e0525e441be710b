// The first instructions of ZELTRA.BIN, at 1000:0000, where the boot sector
// loaded it; DL holds the boot drive. The program keeps CS = DS = ES = SS =
// 1000h, so its near pointers work as in a .COM program; the stack grows
// down from the top of the segment towards .bss, and the report log lives in
// the next segment (2000h).
// The compiler's code is 386 code in 16-bit segments, so the startup checks
// the processor and the memory before any of it runs, then zeroes .bss and
// calls zeltraMain, which never returns. A PC that cannot run the program
// gets a message and waits to be restarted.

#include "platform/real_mode/startup_macros.h"

asm(R"(
    .pushsection .text.zeltra_entry,"ax",@progbits
    .code16

    # Conventional memory needed: the program's segment and the log's, up to
    # physical 30000h, in KB as int 12h counts it.
    .set kMemoryKb, 192
    .set kStackTop, 0xFFF0

    .globl _start
_start:
    cli
    mov %cs, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    mov $kStackTop, %sp
    sti
    cld
    mov %dl, zeltraBootDrive

    # Plain 8086 code until the processor is known to be a 386 or later.
    zeltraRequire386 .Lnot386

    # Int 12h: the KB of conventional memory below the BIOS's own data.
    int $0x12
    cmp $kMemoryKb, %ax
    jb .LnoMemory

    # The compiled code addresses memory through the 32-bit registers, so
    # the upper half of ESP must be 0.
    movzwl %sp, %esp

    zeltraRunMain

.Lnot386:
    mov $.LmessageNot386, %si
    jmp .Lfail
.LnoMemory:
    mov $.LmessageNoMemory, %si
.Lfail:
    lodsb
    test %al, %al
    jz zeltraRefused
    mov $0x0E, %ah
    xor %bx, %bx
    int $0x10
    jmp .Lfail

    # The message is on the screen: wait for Ctrl-Alt-Del.
    .globl zeltraRefused
zeltraRefused:
    sti
    hlt
    jmp zeltraRefused

.LmessageNot386:
    .ascii "ZELTRA needs an 80386 processor or later.\r\n"
    .asciz "Press Ctrl-Alt-Del to restart the PC.\r\n"
.LmessageNoMemory:
    .ascii "ZELTRA needs 192 KB of conventional memory.\r\n"
    .asciz "Press Ctrl-Alt-Del to restart the PC.\r\n"

    .code16gcc
    .popsection

    .pushsection .data.zeltra_boot_drive,"aw",@progbits
    .globl zeltraBootDrive
zeltraBootDrive:
    .byte 0
    .popsection
)");
