// The processor check both 16-bit programs make first, as an assembler
// macro for their startup code: `zeltraRequire386 label` jumps to `label` on
// an 8086 or an 80286 and falls through on an 80386 or later. It is plain
// 8086 code, changes AX and BX, and leaves FLAGS as it found them.
#pragma once

// An 8086 keeps FLAGS bits 12-15 set whatever is written to them; a 286 in
// real mode keeps them clear. Only a 386 or later lets bits 12-14 be set.
asm(R"(
    .macro zeltraRequire386 fail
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
    je \fail
    mov $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %bx
    popf
    test $0x7000, %ax
    jz \fail
    .endm
)");
