// Where zeltra.img keeps things: the memory the boot sector and ZELTRA.BIN
// use, the byte offsets in sector 0 (boot sector and master boot record at
// once) and in a FAT directory entry. boot_sector.S, the boot platform's
// C++ and make_image.py all take them from here; make_image.py reads the
// #define lines itself, so every value it uses stays a plain number.
#pragma once

// Memory, below 1 MB. The boot sector reads the root directory (224
// entries) and the first FAT (9 sectors) into buffers below itself, then
// loads ZELTRA.BIN at the start of its segment; the program may fill that
// 64 KB segment, and the report log has the next one.
#define BOOT_SECTOR_ADDRESS 0x7C00  // 0000:7C00, where the BIOS loads sector 0
#define BOOT_ROOT_BUFFER 0x0500
#define BOOT_FAT_BUFFER 0x2200
#define BOOT_PROGRAM_SEGMENT 0x1000
#define BOOT_LOG_SEGMENT (BOOT_PROGRAM_SEGMENT + 0x1000)

// Sector 0. A sector holds 512 bytes; the last two are the signature that
// makes the BIOS boot it.
#define BOOT_SECTOR_SIZE 512
#define BOOT_SIGNATURE_OFFSET 0x1FE
#define BOOT_SIGNATURE 0xAA55  // the bytes 55h, AAh

// The BIOS parameter block, from the maker's name at byte 3 up to the boot
// code at byte 3Eh; mkfs.fat writes it. Each field's offset in the sector:
#define BPB_START 0x03                // 8 bytes: the maker's name
#define BPB_BYTES_PER_SECTOR 0x0B     // word
#define BPB_SECTORS_PER_CLUSTER 0x0D  // byte
#define BPB_RESERVED_SECTORS 0x0E     // word: the sectors before the first FAT
#define BPB_FAT_COUNT 0x10            // byte
#define BPB_ROOT_ENTRIES 0x11         // word
#define BPB_TOTAL_SECTORS 0x13        // word; 0 when the double word at 20h holds it
#define BPB_SECTORS_PER_FAT 0x16      // word
#define BPB_SECTORS_PER_TRACK 0x18    // word
#define BPB_HEADS 0x1A                // word
#define BPB_HIDDEN_SECTORS 0x1C       // double word: sectors before the volume
#define BPB_TOTAL_SECTORS_32 0x20     // double word
#define BPB_DRIVE_NUMBER 0x24         // byte
#define BOOT_CODE_START 0x3E          // the parameter block ends here

// The master boot record's part of sector 0: a disk signature (4 bytes and
// 2 zero bytes), then four 16-byte partition entries up to the signature.
#define MBR_DISK_SIGNATURE 0x1B8
#define MBR_PARTITION_TABLE 0x1BE

// A 32-byte directory entry: the 11-character name, blank-padded (8 and
// 3), then these fields at their offsets in the entry.
#define DIR_ENTRY_SIZE 32
#define DIR_NAME_LENGTH 11
#define DIR_ATTRIBUTES 11     // byte
#define DIR_FIRST_CLUSTER 26  // word
#define DIR_FILE_SIZE 28      // double word

#ifndef __ASSEMBLER__

#include <stdint.h>

namespace zeltra::bios {

inline constexpr uint16_t kSectorSize = BOOT_SECTOR_SIZE;

// The boot sector stays in memory where the BIOS loaded it, at this segment.
inline constexpr uint16_t kBootSectorSegment = BOOT_SECTOR_ADDRESS >> 4;

// Physical 20000h to 2FFFFh: the segment right after the program's.
inline constexpr uint16_t kLogSegment = BOOT_LOG_SEGMENT;

}  // namespace zeltra::bios

#endif
