# MEMHOG.COM: a test helper that stays resident with all conventional memory
# but the number of kilobytes on its command line ("MEMHOG.COM 24"), so the
# next program gets a block of about that size, and its stack starts below
# 64 KB.
#
# Build: g++ -m16 -c, then ld -Ttext=0x100 --oformat binary.

    .code16
    .text
    .globl _start
_start:
    # The decimal number in the command tail: length at 80h, text from 81h.
    mov $0x81, %si
    xor %ch, %ch
    mov 0x80, %cl
    xor %bx, %bx
    jcxz keepMemory
nextCharacter:
    lodsb
    sub $'0', %al
    cmp $9, %al
    ja notDigit
    xor %ah, %ah
    xchg %ax, %bx
    mov $10, %dx
    mul %dx
    add %ax, %bx
notDigit:
    loop nextCharacter

keepMemory:
    # Paragraphs to keep: from our PSP to the end of our block (PSP word at
    # 02h), less 64 paragraphs per kilobyte left free.
    mov $6, %cl
    shl %cl, %bx
    mov 0x02, %dx
    mov %cs, %ax
    sub %ax, %dx
    sub %bx, %dx
    mov $0x3100, %ax
    int $0x21
