# Ctrl-Break typed through the keyboard controller, for the boot tests in an
# emulator whose keyboard cannot be reached from outside (Bochs).
#
# The test copies this code into free memory of the program's segment,
# stops the program where the key is to reach it, points IP here and lets
# the PC run. The code gives the 8042 its "write keyboard output buffer"
# command (D2h) once for each scan code the keyboard sends for Ctrl-Break:
# the byte then waits in the output buffer as if the keyboard had sent it
# and raises IRQ 1, and the BIOS's keyboard handler reads it, as for a real
# key. The codes are those of scan code set 1, which the BIOS reads: Ctrl
# down, Break down and up (E0h 46h, E0h C6h, as a keyboard sends Pause
# with Ctrl held), Ctrl up. Each is sent once the handler has taken the one
# before. Every register and flag is kept; the code ends in the loop at
# `parked` (offset 2), where the test stops the PC and sets IP back.
#
# Position-independent 8086 code: it finds its codes relative to itself.

    .code16
    .arch i8086, nojumps
    .section .text
    .globl _start

    .set kData, 0x60              # 8042 data port
    .set kStatus, 0x64            # 8042 status (read) and command (write) port
    .set kOutputFull, 0x01        # status: a byte waits for the processor
    .set kInputFull, 0x02         # status: the 8042 has not taken our last write
    .set kWriteOutputBuffer, 0xD2
    .set kPatience, 0xFFFF        # status polls before going on regardless

_start:
    jmp send
parked:
    jmp parked

send:
    pushf
    push %ax
    push %cx
    push %si
    sti                           # the BIOS's handler must run between bytes
    call here
here:
    pop %si
    add $(codes - here), %si
nextCode:
    mov %cs:(%si), %al
    inc %si
    test %al, %al
    jz done
    mov %al, %ah
    call waitInputEmpty
    mov $kWriteOutputBuffer, %al
    out %al, $kStatus
    call waitInputEmpty
    mov %ah, %al
    out %al, $kData
    # Wait for the handler to read the byte: the output buffer empties.
    mov $kPatience, %cx
waitTaken:
    in $kStatus, %al
    test $kOutputFull, %al
    loopnz waitTaken
    jmp nextCode
done:
    pop %si
    pop %cx
    pop %ax
    popf
    jmp parked

waitInputEmpty:
    mov $kPatience, %cx
waitInput:
    in $kStatus, %al
    test $kInputFull, %al
    loopnz waitInput
    ret

codes:
    .byte 0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D, 0
