# The boot tests' port probe: a stand-in for ZELTRA.BIN that the boot sector
# loads to 1000:0000 on a copy of zeltra.img, so that it finds the PC as
# the firmware left it for the diagnostic. It runs a script of port reads
# and writes appended to its code, records what it reads from 1000:8000 on,
# and ends in the loop at `parked` (offset 2), where the test stops the PC
# and reads the record. Interrupts stay off throughout: requests wait in
# the interrupt controllers' registers, where the script reads them.
#
# A script entry is 4 bytes: operation, port (2 bytes, low first), value.
#   0 end         stop at `parked`
#   1 in          record the byte read from port
#   2 out         write value to port
#   3 timer       start timer channel 2 counting down from FFFFh (mode 0,
#                 gate on, speaker off); value and port unused
#   4 wait        read port until (byte AND value) is not 0, at most
#                 kWaitRounds times 65536 reads; record 1 if it was seen,
#                 otherwise 0, then the ticks counted since `timer`: how
#                 often the count ran out (each time it starts again from
#                 FFFFh), then the count's part (low, high)

    .code16
    .arch i8086, nojumps
    .section .text
    .globl _start

    .set kResults, 0x8000
    .set kWaitRounds, 64
    .set kTimerControl, 0x43
    .set kTimerChannel2, 0x42
    .set kSystemControl, 0x61
    .set kChannel2Mode0, 0xB0     # channel 2, low then high byte, mode 0, binary
    .set kLatchChannel2, 0x80
    .set kGateOn, 0x01
    .set kSpeakerData, 0x02
    .set kTimerOutput, 0x20       # port 61h: channel 2's output

_start:
    jmp begin
parked:
    jmp parked

begin:
    cli
    mov %cs, %ax
    mov %ax, %ds
    mov %ax, %es
    cld
    mov $script, %si
    mov $kResults, %di
next:
    lodsb
    mov %al, %bl                  # operation
    lodsw
    mov %ax, %dx                  # port
    lodsb                         # value
    cmp $0, %bl
    je parked
    cmp $1, %bl
    jne notIn
    in %dx, %al
    stosb
    jmp next
notIn:
    cmp $2, %bl
    jne notOut
    out %al, %dx
    jmp next
notOut:
    cmp $3, %bl
    jne notTimer
    in $kSystemControl, %al
    and $~(kGateOn | kSpeakerData), %al
    out %al, $kSystemControl
    mov %al, %ah
    call loadTimer
    mov %ah, %al
    or $kGateOn, %al
    out %al, $kSystemControl
    xor %bh, %bh                  # times the count ran out
    jmp next
notTimer:
    mov %al, %ah                  # wait: the mask
    mov $kWaitRounds, %bp
    xor %cx, %cx
poll:
    in %dx, %al
    test %ah, %al
    jnz seen
    # Channel 2's output goes high when the count runs out: count it and
    # start again from FFFFh, so that long waits are measured too.
    in $kSystemControl, %al
    test $kTimerOutput, %al
    jz counting
    inc %bh
    push %ax
    call loadTimer
    pop %ax
counting:
    loop poll
    dec %bp
    jnz poll
    xor %al, %al
    jmp record
seen:
    mov $1, %al
record:
    stosb
    mov %bh, %al
    stosb
    mov $kLatchChannel2, %al
    out %al, $kTimerControl
    in $kTimerChannel2, %al
    mov %al, %cl
    in $kTimerChannel2, %al
    mov %al, %ch
    mov $0xFFFF, %ax
    sub %cx, %ax
    stosw
    jmp next

# Channel 2 in mode 0 from FFFFh; its output goes low until the count runs
# out. AL is lost.
loadTimer:
    mov $kChannel2Mode0, %al
    out %al, $kTimerControl
    mov $0xFF, %al
    out %al, $kTimerChannel2
    out %al, $kTimerChannel2
    ret

script:
