# VECTORS.COM: a test helper that writes the int 23h (console break) and
# int 24h (critical error) vectors to standard output, one segment:offset
# a line. Run before and after ZELTRA.COM, it shows that DOS put back the
# vectors the program changed.
#
# Build: g++ -m16 -c, then ld -Ttext=0x100 --oformat binary.

    .code16
    .text
    .globl _start
_start:
    mov $0x3523, %ax        # get the int 23h vector into ES:BX
    int $0x21
    call writeVector
    mov $0x3524, %ax        # and int 24h
    int $0x21
    call writeVector
    mov $0x4C00, %ax
    int $0x21

# Writes ES:BX as "SSSS:OOOO" and CR LF (function 02h, one character in DL).
writeVector:
    mov %es, %ax
    call writeHexWord
    mov $':', %dl
    call writeCharacter
    mov %bx, %ax
    call writeHexWord
    mov $0x0D, %dl
    call writeCharacter
    mov $0x0A, %dl
    jmp writeCharacter

# Writes AX as four upper-case hex digits.
writeHexWord:
    mov $4, %cx
nextDigit:
    rol $4, %ax
    mov %al, %dl
    and $0x0F, %dl
    add $'0', %dl
    cmp $'9', %dl
    jbe 1f
    add $('A' - '9' - 1), %dl
1:
    push %ax
    call writeCharacter
    pop %ax
    loop nextDigit
    ret

writeCharacter:
    push %ax
    mov $0x02, %ah
    int $0x21
    pop %ax
    ret
