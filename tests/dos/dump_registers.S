# REGDUMP.COM: a test helper that reads the I/O registers the diagnostic's
# report depends on, as the machine left them, and writes one line per read
# to standard output: the port and the value, "03FB 03". A script below says
# which ports to read and which to write between reads (to reach the divisor
# latch and to look at the FIFO bits); dosbox_run.py holds the same list and
# checks every value against the machine description of DOSBox's PC.
#
# Build: g++ -m16 -c, then ld -Ttext=0x100 --oformat binary.

    .code16
    .text
    .globl _start
_start:
    mov $script, %si
nextStep:
    lodsb
    cmp $'R', %al
    je readStep
    cmp $'W', %al
    je writeStep
    mov $0x4C00, %ax
    int $0x21

# 'R', port: read the port and write "PPPP VV".
readStep:
    lodsw
    mov %ax, %dx
    push %dx
    call writeHexWord
    mov $' ', %dl
    call writeCharacter
    pop %dx
    in %dx, %al
    mov $2, %cx
    mov %al, %ah
    call writeHexDigits
    mov $0x0D, %dl
    call writeCharacter
    mov $0x0A, %dl
    call writeCharacter
    jmp nextStep

# 'W', port, value: write the value to the port.
writeStep:
    lodsw
    mov %ax, %dx
    lodsb
    out %al, %dx
    jmp nextStep

# Writes DX as four hex digits.
writeHexWord:
    mov %dx, %ax
    mov $4, %cx
# Writes the top CX hex digits of AX, upper-case.
writeHexDigits:
    rol $4, %ax
    mov %al, %dl
    and $0x0F, %dl
    add $'0', %dl
    cmp $'9', %dl
    jbe 1f
    add $('A' - '9' - 1), %dl
1:
    call writeCharacter
    loop writeHexDigits
    ret

# Writes the character in DL (function 02h), keeping AX and CX.
writeCharacter:
    push %ax
    push %cx
    mov $0x02, %ah
    int $0x21
    pop %cx
    pop %ax
    ret

    .macro read port
    .byte 'R'
    .word \port
    .endm
    .macro write port, value
    .byte 'W'
    .word \port
    .byte \value
    .endm

    .macro uart base
    read \base + 1            # IER
    read \base + 2            # IIR
    read \base + 3            # LCR
    read \base + 4            # MCR
    read \base + 5            # LSR
    read \base + 6            # MSR (delta bits)
    read \base + 6            # MSR again: the lines alone
    read \base + 7            # scratch
    write \base + 3, 0x83     # DLAB on, 8N1
    read \base + 0            # divisor latch, low byte
    read \base + 1            # divisor latch, high byte
    write \base + 3, 0x03     # DLAB off
    write \base + 2, 0x01     # FCR: FIFOs on
    read \base + 2            # IIR: the FIFO bits
    write \base + 2, 0x00     # FIFOs off again
    .endm

script:
    uart 0x3F8
    uart 0x2F8
    uart 0x3E8
    uart 0x2E8
    read 0x21                 # master 8259A mask
    read 0xA1                 # slave 8259A mask
    read 0x61                 # system control port
    read 0x379                # LPT1 status
    read 0x279                # LPT2 status
    read 0x3BD                # LPT3 status
    read 0x201                # game port before a write
    write 0x201, 0x00
    read 0x201                # and right after one
    .byte 0
