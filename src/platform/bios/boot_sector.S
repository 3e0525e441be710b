# The boot sector of zeltra.img: a FAT12 volume whose root directory holds
# ZELTRA.BIN, the diagnostic. The BIOS loads this sector to 0000:7C00 and
# jumps to it with the boot drive in DL (00h for a floppy, 80h for a hard
# disk or a USB stick booted as one). It finds ZELTRA.BIN in the root
# directory, follows its cluster chain in the first FAT, loads it to
# 1000:0000 and jumps there with the boot drive still in DL.
#
# The build keeps bytes 3 to 61 (the BIOS parameter block that mkfs.fat
# wrote) and takes the jump and everything from offset 62 from here. The
# code is plain 8086 code: the program's own start refuses a processor
# older than the 386 with a message, which it could not do if this sector
# had already crashed.
#
# Sectors are read through the int 13h extensions where the BIOS has them
# (function 41h says so), else by cylinder, head and sector with the
# geometry the BIOS reports for the drive (function 08h), else with the
# geometry in the parameter block. Each read is tried three times with a
# drive reset in between, as floppy drives need.

    .code16
    .section .text
    .globl _start

    .set kRootBuffer, 0x0500      # root directory, up to 0x2100 for 224 entries
    .set kFatBuffer, 0x2200       # the first FAT, 12 sectors at most
    .set kProgramSegment, 0x1000  # ZELTRA.BIN is loaded to 1000:0000
    .set kProgramLimit, 0x2000    # and may fill that 64 KB segment, no more
    .set kTries, 3

    # Fields of the parameter block, at their offsets from 7C00h.
    .set bytesPerSector, 0x7C0B
    .set sectorsPerCluster, 0x7C0D
    .set reservedSectors, 0x7C0E
    .set fatCount, 0x7C10
    .set rootEntries, 0x7C11
    .set sectorsPerFat, 0x7C16
    .set sectorsPerTrack, 0x7C18
    .set headCount, 0x7C1A

_start:
    jmp begin
    nop
    # mkfs.fat's parameter block goes here (bytes 3 to 61).
    .fill 0x3E - 3, 1, 0

begin:
    cli
    xor %ax, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    mov $0x7C00, %sp
    sti
    cld
    # Some BIOSes jump here as 07C0:0000, others as 0000:7C00; all jumps
    # and calls below are relative and all data goes through DS, so either works.
    mov %dl, drive

    # Function 41h: BX=AA55h and bit 0 of CX (packet access) set when the
    # extended read (42h) works on this drive.
    mov $0x41, %ah
    mov $0x55AA, %bx
    int $0x13
    jc askGeometry
    cmp $0xAA55, %bx
    jne askGeometry
    test $1, %cl
    jz askGeometry
    movb $1, useExtensions
askGeometry:
    # Function 08h: the geometry the BIOS uses for this drive. A hard disk's
    # differs from the floppy geometry in the parameter block. It points
    # ES:DI at a floppy parameter table, so ES is kept.
    mov $0x08, %ah
    mov drive, %dl
    push %es
    int $0x13
    pop %es
    jc geometryKnown
    and $0x3F, %cx
    jz geometryKnown
    mov %cx, sectorsPerTrack
    mov %dh, %dl
    xor %dh, %dh
    inc %dx
    mov %dx, headCount
geometryKnown:

    # Root directory: right after the reserved sectors and the FATs.
    mov fatCount, %al
    cbw
    mulw sectorsPerFat
    add reservedSectors, %ax
    mov %ax, %si                  # SI: first root directory sector
    mov rootEntries, %ax
    mov $4, %cl                   # 16 entries of 32 bytes to a 512-byte sector
    shr %cl, %ax
    mov %ax, %di                  # DI: root directory sectors
    add %si, %ax
    mov %ax, dataStart
    cmpw $512, bytesPerSector
    jne failed

    mov %si, %ax
    mov %di, %cx
    mov $(kRootBuffer >> 4), %bx
    call readSectors

    # Find the entry named ZELTRA.BIN among the root directory's entries.
    push %ds
    pop %es
    mov rootEntries, %dx
    mov $kRootBuffer, %bx
findEntry:
    mov %bx, %di
    mov $programName, %si
    mov $11, %cx
    repe cmpsb
    je found
    add $32, %bx
    dec %dx
    jnz findEntry
    jmp failed
found:
    mov 26(%bx), %ax              # first cluster
    push %ax

    mov reservedSectors, %ax
    mov sectorsPerFat, %cx
    cmp $12, %cx                  # a FAT12 FAT has at most 12 sectors
    ja failed
    mov $(kFatBuffer >> 4), %bx
    call readSectors

    pop %ax
    mov $kProgramSegment, %bx
loadCluster:
    cmp $2, %ax                   # 0 and 1 are no clusters: a broken chain
    jb failed
    cmp $kProgramLimit, %bx
    jae failed
    push %ax
    sub $2, %ax
    mov sectorsPerCluster, %cl
    xor %ch, %ch
    mul %cx
    add dataStart, %ax
    call readSectors
    pop %ax
    # The next cluster: the 12-bit entry at byte offset cluster * 3 / 2.
    mov %ax, %si
    shr $1, %si
    add %ax, %si
    mov kFatBuffer(%si), %dx
    test $1, %al
    jz evenEntry
    mov $4, %cl
    shr %cl, %dx
evenEntry:
    and $0x0FFF, %dx
    mov %dx, %ax
    cmp $0x0FF8, %ax
    jb loadCluster

    mov drive, %dl
    ljmp $kProgramSegment, $0

# Reads CX sectors from sector AX of the drive to BX:0000 and on; returns
# with BX past the last sector read. Ends at `failed` on a disk error.
readSectors:
    push %ax
    push %cx
    mov $kTries, %di
tryRead:
    push %ax
    mov %bx, %es
    cmpb $0, useExtensions
    je readByGeometry
    mov %ax, packetSector
    mov %bx, packetSegment
    mov $packet, %si
    mov $0x42, %ah
    mov drive, %dl
    int $0x13
    jmp readDone
readByGeometry:
    # AX = sector: cylinder, head and sector (from 1) of the BIOS geometry.
    xor %dx, %dx
    divw sectorsPerTrack
    mov %dl, %cl
    inc %cl
    xor %dx, %dx
    divw headCount
    mov %dl, %dh
    mov %al, %ch
    ror $1, %ah
    ror $1, %ah
    or %ah, %cl                   # cylinder bits 8 and 9 into CL bits 6 and 7
    mov drive, %dl
    push %bx
    xor %bx, %bx
    mov $0x0201, %ax
    int $0x13
    pop %bx
readDone:
    pop %ax
    jnc readOne
    push %ax
    xor %ah, %ah                  # reset the drive and try again
    mov drive, %dl
    int $0x13
    pop %ax
    dec %di
    jnz tryRead
    jmp failed
readOne:
    pop %cx
    pop %ax
    inc %ax
    add $0x20, %bx
    loop readSectors
    ret

failed:
    mov $message, %si
nextCharacter:
    lodsb
    test %al, %al
    jz waitKey
    mov $0x0E, %ah
    xor %bx, %bx                  # display page 0
    int $0x10
    jmp nextCharacter
waitKey:
    xor %ah, %ah
    int $0x16
    int $0x19

programName:
    .ascii "ZELTRA  BIN"
message:
    .asciz "Cannot load ZELTRA.BIN. Press a key.\r\n"

drive:
    .byte 0
useExtensions:
    .byte 0
dataStart:
    .word 0

# Disk address packet of function 42h: one sector to packetSegment:0000.
packet:
    .byte 16, 0
    .word 1
    .word 0
packetSegment:
    .word 0
packetSector:
    .word 0, 0, 0, 0

    .org 510
    .byte 0x55, 0xAA
