# BREAKIN.COM: a test helper that stays resident and delivers a console
# break the way DOS does, by calling int 23h from inside an int 21h call.
#
# DOSBox's own DOS does not call int 23h when Ctrl-C waits in the keyboard
# buffer during a write, and a headless DOSBox has no keyboard anyway. This
# helper hooks int 21h; on the Nth write to handle 1 (standard output) it
# calls int 23h before passing the call on to DOS, once. N is the first
# digit 1 to 9 on its command line, 1 without one: "BREAKIN.COM 2".
#
# Build: g++ -m16 -c, then ld -Ttext=0x100 --oformat binary.

    .code16
    .text
    .globl _start
_start:
    jmp install

previousInt21:
    .word 0, 0
writesToGo:
    .byte 1

# The resident part: runs in the segment of this helper, with every register
# as the caller of int 21h left it.
int21Hook:
    cmpb $0x40, %ah
    jne passOn
    cmpw $1, %bx
    jne passOn
    cmpb $0, %cs:writesToGo
    je passOn
    decb %cs:writesToGo
    jnz passOn
    int $0x23
passOn:
    ljmp *%cs:previousInt21

install:
    # The command tail: its length at 80h of the PSP, the text from 81h.
    mov $0x81, %si
    xor %ch, %ch
    mov 0x80, %cl
    jcxz hookInt21
findDigit:
    lodsb
    cmp $'1', %al
    jb nextCharacter
    cmp $'9', %al
    ja nextCharacter
    sub $'0', %al
    mov %al, writesToGo
    jmp hookInt21
nextCharacter:
    loop findDigit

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
