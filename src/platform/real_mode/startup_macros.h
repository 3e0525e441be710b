// What the startups of both 16-bit programs do alike, as assembler macros:
//   zeltraRequire386 label  jumps to `label` on an 8086 or an 80286 and falls
//                           through on an 80386 or later. Plain 8086 code; it
//                           changes AX and BX and leaves FLAGS as it was.
//   zeltraRunMain           zeroes .bss (ES = DS) and calls zeltraMain, which
//                           never returns.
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

    .macro zeltraRunMain
    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb
    # 32-bit call: the compiled code returns with a 32-bit RET.
    calll zeltraMain
    .endm
)");
