# The boot sector of zeltra.img: a FAT12 volume whose root directory holds
# ZELTRA.BIN, the diagnostic. The BIOS loads this sector to 0000:7C00 and
# jumps to it with the boot drive in DL (00h for a floppy, 80h or above for
# a hard disk or a USB stick booted as one). It finds ZELTRA.BIN in the
# root directory, follows its cluster chain in the first FAT, loads it to
# 1000:0000 and jumps there with the boot drive still in DL.
#
# The sector is the volume's boot sector and the disk's master boot record
# at once. The build keeps bytes 3 to 61 (the BIOS parameter block that
# mkfs.fat wrote) and writes bytes 440 to 509: a disk signature and a
# partition table whose one entry, marked active, describes this very
# volume from sector 0 on. A floppy boot and a BIOS that treats the stick as
# a floppy look only at the parameter block; a BIOS that treats the stick
# as a hard disk, and many that will not offer a stick without an active
# entry, want the table. Sector 0 is the only start that keeps this sector
# the volume's boot sector, so both see the same volume and the code here
# works either way (docs/boot-image.md says more). It must end before byte
# 440: the assembler refuses it otherwise.
#
# The code is 8086 code (the assembler holds it to that): the program's
# own start refuses a processor older than the 386 with a message, which it
# could not do if this sector had already crashed.
#
# Sectors are read through the int 13h extensions where the BIOS has them
# (function 41h says so), else by cylinder, head and sector with the
# geometry the BIOS reports for the drive (function 08h), else with the
# geometry in the parameter block. Each read is tried three times with a
# drive reset in between, as floppy drives need.
#
# The parameter block's fields are not checked: no tool changes them
# without writing a boot sector of its own over this one. ZELTRA.BIN, which
# a user may replace, is: a broken chain or a file too big for its 64 KB
# segment ends in the message, not in a jump into half a program.

#include "platform/bios/boot_layout.h"

    .code16
    .arch i8086, nojumps
    .section .text
    .globl _start

    .set kTries, 3

    # BP holds 7C00h throughout: the parameter block's fields are read at
    # their offsets from it (BP addresses through SS, which is 0 like DS).
    # BPB_DRIVE_NUMBER is the block's own field for the boot drive.
    # This sector's two variables, in the bytes of the maker's name (3 to
    # 10), which nothing reads once the sector runs. Only the copy in
    # memory changes; the disk is never written.
    .set dataStart, BPB_START          # first sector of cluster 2
    .set useExtensions, BPB_START + 2  # 1 when function 42h reads this drive
    .set kSectorParagraphs, BOOT_SECTOR_SIZE >> 4

_start:
    jmp begin
    nop
    # mkfs.fat's parameter block goes here (bytes 3 to 61).
    .fill BOOT_CODE_START - BPB_START, 1, 0

begin:
    cli
    xor %ax, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    mov $BOOT_SECTOR_ADDRESS, %sp
    mov %sp, %bp
    sti
    cld
    # Some BIOSes jump here as 07C0:0000, others as 0000:7C00; all jumps
    # and calls below are relative and all data goes through DS, so either works.
    mov %dl, BPB_DRIVE_NUMBER(%bp)
    mov %al, useExtensions(%bp)

    # Function 41h: BX=AA55h and bit 0 of CX (packet access) set when the
    # extended read (42h) works on this drive.
    mov $0x41, %ah
    mov $0x55AA, %bx
    int $0x13
    jc askGeometry
    cmp $0xAA55, %bx
    jne askGeometry
    shr $1, %cl
    jnc askGeometry
    incb useExtensions(%bp)
askGeometry:
    # Function 08h: the geometry the BIOS uses for this drive. A hard disk's
    # differs from the floppy geometry in the parameter block. It changes
    # ES, which the code below sets before each use.
    mov $0x08, %ah
    mov BPB_DRIVE_NUMBER(%bp), %dl
    int $0x13
    jc geometryKnown
    and $0x3F, %cx
    jz geometryKnown
    mov %cx, BPB_SECTORS_PER_TRACK(%bp)
    mov %dh, %dl
    xor %dh, %dh
    inc %dx
    mov %dx, BPB_HEADS(%bp)
geometryKnown:

    # The root directory: 16 entries to a 512-byte sector, right after the
    # reserved sectors and the FATs; the data area follows it.
    .if DIR_ENTRY_SIZE << 4 != BOOT_SECTOR_SIZE
    .error "the shift by 4 below counts 16 directory entries to a sector"
    .endif
    mov BPB_ROOT_ENTRIES(%bp), %ax
    mov $4, %cl
    shr %cl, %ax
    xchg %ax, %cx
    mov BPB_FAT_COUNT(%bp), %al
    cbw
    mulw BPB_SECTORS_PER_FAT(%bp)
    add BPB_RESERVED_SECTORS(%bp), %ax
    mov $(BOOT_ROOT_BUFFER >> 4), %bx
    call readSectors
    mov %ax, dataStart(%bp)

    # Find the entry named ZELTRA.BIN among the root directory's entries.
    push %ds
    pop %es
    mov BPB_ROOT_ENTRIES(%bp), %dx
    mov $BOOT_ROOT_BUFFER, %bx
findEntry:
    mov %bx, %di
    mov $programName, %si
    mov $DIR_NAME_LENGTH, %cl     # CH is 0: readSectors ends with CX = 0
    repe cmpsb
    je found
    add $DIR_ENTRY_SIZE, %bx
    dec %dx
    jnz findEntry
    jmp failed
found:
    push DIR_FIRST_CLUSTER(%bx)
    mov BPB_RESERVED_SECTORS(%bp), %ax
    mov BPB_SECTORS_PER_FAT(%bp), %cx
    mov $(BOOT_FAT_BUFFER >> 4), %bx
    call readSectors
    pop %ax

    mov $BOOT_PROGRAM_SEGMENT, %bx
loadCluster:
    cmp $2, %ax                   # 0 and 1 are no clusters: a broken chain
    jb failed
    cmp $BOOT_LOG_SEGMENT, %bx    # the program may fill its 64 KB segment, no more
    jae failed
    push %ax
    dec %ax
    dec %ax
    mov BPB_SECTORS_PER_CLUSTER(%bp), %cl  # CH is still 0
    mul %cx
    add dataStart(%bp), %ax
    call readSectors
    pop %ax
    # The next cluster: the 12-bit entry at byte offset cluster * 3 / 2.
    mov %ax, %si
    shr $1, %si
    add %ax, %si
    mov BOOT_FAT_BUFFER(%si), %dx
    test $1, %al
    jz evenEntry
    mov $4, %cl
    shr %cl, %dx
evenEntry:
    and $0x0F, %dh
    xchg %dx, %ax
    cmp $0x0FF8, %ax
    jb loadCluster

    mov BPB_DRIVE_NUMBER(%bp), %dl
    ljmp $BOOT_PROGRAM_SEGMENT, $0

failed:
    mov $message, %si
    xor %bx, %bx                  # display page 0
nextCharacter:
    lodsb
    test %al, %al
    jz waitKey
    mov $0x0E, %ah
    int $0x10
    jmp nextCharacter
waitKey:
    cbw                           # AH 0 (AL is 0): wait for a key
    int $0x16
    int $0x19

# Reads CX sectors from sector AX of the drive to BX:0000 and on; returns
# with AX past the last sector read, BX past its data and CX = 0. Ends at
# `failed` on a disk error.
readSectors:
    push %ax
    push %cx
    mov $kTries, %di
tryRead:
    push %ax
    push %bx
    mov %bx, %es
    cmpb $0, useExtensions(%bp)
    je readByGeometry
    mov %ax, packetSector
    mov %bx, packetSegment
    mov $packet, %si
    mov $0x42, %ah
    jmp readCall
readByGeometry:
    # AX = sector: cylinder, head and sector (from 1) of the BIOS geometry.
    xor %dx, %dx
    divw BPB_SECTORS_PER_TRACK(%bp)
    mov %dl, %cl
    inc %cx
    xor %dx, %dx
    divw BPB_HEADS(%bp)
    mov %dl, %dh
    mov %al, %ch
    ror $1, %ah
    ror $1, %ah
    or %ah, %cl                   # cylinder bits 8 and 9 into CL bits 6 and 7
    xor %bx, %bx
    mov $0x0201, %ax
readCall:
    mov BPB_DRIVE_NUMBER(%bp), %dl
    int $0x13
    pop %bx
    pop %ax
    jnc readOne
    push %ax
    xor %ah, %ah                  # reset the drive and try again
    mov BPB_DRIVE_NUMBER(%bp), %dl
    int $0x13
    pop %ax
    dec %di
    jnz tryRead
    jmp failed
readOne:
    pop %cx
    pop %ax
    inc %ax
    add $kSectorParagraphs, %bx
    loop readSectors
    ret

programName:
    .ascii "ZELTRA  BIN"
message:
    .asciz "Cannot load ZELTRA.BIN. Press a key."

# Disk address packet of function 42h: one sector to packetSegment:0000.
packet:
    .byte 16, 0
    .word 1
    .word 0
packetSegment:
    .word 0
packetSector:
    .word 0, 0, 0, 0

    # The disk signature and the partition table, written by the build.
    .org MBR_DISK_SIGNATURE
    .fill BOOT_SIGNATURE_OFFSET - MBR_DISK_SIGNATURE, 1, 0
    .word BOOT_SIGNATURE
