// The first instructions of ZELTRA.BIN, at 1000:0000, where the boot sector
// loaded it; DL holds the boot drive. The program keeps CS = DS = ES = SS =
// 1000h, so its near pointers work as in a .COM program; the stack grows
// down from the top of the segment towards .bss, and the report log lives in
// the next segment (2000h).
// The compiler's code is 386 code in 16-bit segments, so the startup checks
// the processor and the memory before any of it runs, then zeroes .bss and
// calls zeltraMain, which never returns. A PC that cannot run the program
// gets a message and waits to be restarted.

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

    # An 8086 keeps FLAGS bits 12-15 set whatever is written to them; a 286
    # in real mode keeps them clear. Only a 386 or later lets bits 12-14 be
    # set. Run in plain 8086 code until this is settled.
    pushf
    pop %ax
    mov %ax, %bx
    and $0x0FFF, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xF000, %ax
    cmp $0xF000, %ax
    je .Lnot386
    mov $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %bx
    popf
    test $0x7000, %ax
    jz .Lnot386

    # Int 12h: the KB of conventional memory below the BIOS's own data.
    int $0x12
    cmp $kMemoryKb, %ax
    jb .LnoMemory

    # The compiled code addresses memory through the 32-bit registers, so
    # the upper half of ESP must be 0.
    movzwl %sp, %esp

    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb

    # 32-bit call: the compiled code returns with a 32-bit RET.
    calll zeltraMain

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
