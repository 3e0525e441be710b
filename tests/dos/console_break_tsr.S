# BREAKIN.COM: a test helper that stays resident and delivers a console
# break the way DOS does, by calling int 23h from inside an int 21h call.
#
# DOSBox's own DOS does not call int 23h when Ctrl-C waits in the keyboard
# buffer during a write, and a headless DOSBox has no keyboard anyway. This
# helper hooks int 21h and calls int 23h once, at the Nth call it counts:
#
#   BREAKIN.COM N     the Nth write to handle 1 (standard output); int 23h
#                     comes before the call reaches DOS, as DOS calls it at
#                     the start of a call with BREAK ON
#   BREAKIN.COM F N   the Nth handle call of any kind (create, open, close,
#                     read, write, IOCTL: functions 3Ch to 40h and 44h)
#   BREAKIN.COM R N   the Nth write to handle 1, broken off half-way as DOS
#                     does when it finds Ctrl-C while it writes to a
#                     character device: the first half of the bytes is
#                     written, then int 23h, and when int 23h returns the
#                     whole call is made again from its start, which is how
#                     DOS restarts an interrupted call. So that the program
#                     writes to a device, the helper answers the IOCTL query
#                     of handle 1 with the character-device bit set, while the
#                     bytes still go where handle 1 is redirected.
#
# N is 1 to 255, 1 without one: "BREAKIN.COM F 12".
#
# Build: g++ -m16 -c, then ld -Ttext=0x100 --oformat binary.

    .code16
    .text
    .globl _start
_start:
    jmp install

previousInt21:
    .word 0, 0
callsToGo:
    .byte 1
mode:
    .byte 0                   # 0, 'F' or 'R', as above

# The resident part: runs in the segment of this helper, with every register
# as the caller of int 21h left it.
int21Hook:
    cmpb $'R', %cs:mode
    jne notIoctl
    cmpw $0x4400, %ax
    jne notIoctl
    cmpw $1, %bx
    jne notIoctl
    pushf                     # as int 21h would: DOS returns with IRET
    lcall *%cs:previousInt21
    orw $0x80, %dx            # "a character device"
    lret $2                   # back to the caller with DOS's flags

notIoctl:
    cmpb $0, %cs:callsToGo
    je passOn
    cmpb $'F', %cs:mode
    je handleCall
    cmpb $0x40, %ah
    jne passOn
    cmpw $1, %bx
    jne passOn
    jmp countCall
handleCall:
    cmpb $0x3C, %ah
    jb passOn
    cmpb $0x40, %ah
    jbe countCall
    cmpb $0x44, %ah
    jne passOn
countCall:
    decb %cs:callsToGo
    jnz passOn
    cmpb $'R', %cs:mode
    je breakMidWrite
    int $0x23
passOn:
    ljmp *%cs:previousInt21

breakMidWrite:
    push %cx
    shr $1, %cx
    jz halfWritten            # one byte: nothing is out before the break
    pushf
    lcall *%cs:previousInt21  # the first half, AH 40h, BX, DS:DX as given
halfWritten:
    pop %cx
    mov $0x40, %ah
    int $0x23
    ljmp *%cs:previousInt21   # int 23h returned: the call again, whole

install:
    # The command tail: its length at 80h of the PSP, the text from 81h.
    mov $0x81, %si
    xor %ch, %ch
    mov 0x80, %cl
    xor %bl, %bl              # the number read so far
    xor %bh, %bh              # 1 once a digit was seen
parseTail:
    jcxz parsed
    lodsb
    dec %cx
    cmp $'a', %al
    jb upperCase
    sub $0x20, %al            # fold a lower-case letter
upperCase:
    cmp $'F', %al
    je takeMode
    cmp $'R', %al
    je takeMode
    cmp $'0', %al
    jb parseTail
    cmp $'9', %al
    ja parseTail
    sub $'0', %al
    mov %al, %dl
    mov %bl, %al
    mov $10, %dh
    mul %dh                   # AX = number * 10
    add %dl, %al
    mov %al, %bl
    mov $1, %bh
    jmp parseTail
takeMode:
    mov %al, mode
    jmp parseTail
parsed:
    test %bh, %bh
    jz hookInt21
    mov %bl, callsToGo

hookInt21:
    mov $0x3521, %ax          # get the int 21h vector into ES:BX
    int $0x21
    mov %bx, previousInt21
    mov %es, previousInt21 + 2
    mov $0x2521, %ax          # point int 21h at the hook (DS:DX)
    mov $int21Hook, %dx
    int $0x21

    # Keep the PSP and everything up to the installer, in paragraphs.
    mov $(install + 15), %dx
    mov $4, %cl
    shr %cl, %dx
    mov $0x3100, %ax
    int $0x21
