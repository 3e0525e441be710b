#!/usr/bin/env python3
"""Builds zeltra.img: a 1.44 MB FAT12 floppy image that boots the diagnostic.

mkfs.fat makes the file system; the boot sector's jump and code (ours) are
merged around the parameter block mkfs.fat wrote, and a partition table is
added whose one active entry is the volume itself, from sector 0 on, so that
sector 0 is a floppy's boot sector and a hard disk's master boot record at
once; mtools copies in, in this order, so each file's clusters follow each
other from the start of the data area:
  ZELTRA.BIN    the program, loaded by the boot sector
  TALVIREN.CFG  the port list, the four standard addresses (--port-list,
                written by the diagnostic's own code)
  ZELTRA.TXT    where each run saves its report, at a fixed size

Usage: make_image.py --boot-sector FILE --program FILE --port-list FILE
                     --output FILE [--report-size BYTES]
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile


class Layout:
    """The plain numbers that boot_layout.h #defines, as attributes: where
    sector 0's fields lie, the same header the boot sector and the program
    are built from."""

    def __init__(self, path):
        self._path = path
        for line in path.read_text().splitlines():
            match = re.match(r"#define (\w+) (0x[0-9A-Fa-f]+|[0-9]+)\b", line)
            if match:
                setattr(self, match[1], int(match[2], 0))

    def __getattr__(self, name):
        sys.exit(f"make_image: {self._path} defines no {name} as a plain number")


LAYOUT = Layout(pathlib.Path(__file__).with_name("boot_layout.h"))
FLOPPY_KB = 1440
PARAMETER_BLOCK = slice(LAYOUT.BPB_START, LAYOUT.BOOT_CODE_START)
VOLUME_ID = 0x5A454C54
ACTIVE = 0x80
TYPE_FAT12 = 0x01
NO_REPORT_YET = b"No report yet: boot a PC from this disk and ZELTRA saves its report here.\r\n"
# Files get this time (2024-01-01 00:00), so two builds give the same image.
FILE_TIME = 1704067200


def report_file(text, size):
    """The report file's layout: text, blanks, and CR LF as the last two bytes."""
    if len(text) + 2 > size:
        sys.exit(f"make_image: {len(text)} bytes do not fit a report file of {size}")
    return text + b" " * (size - len(text) - 2) + b"\r\n"


def chs(sector, sectors_per_track, heads):
    """A partition entry's 3-byte address of `sector`: head; sector (from 1)
    with cylinder bits 8 and 9 in bits 6 and 7; cylinder bits 0 to 7."""
    cylinder, rest = divmod(sector, sectors_per_track * heads)
    head, index = divmod(rest, sectors_per_track)
    if cylinder > 1023:
        sys.exit(f"make_image: sector {sector} lies beyond cylinder 1023")
    return bytes([head, (index + 1) | (cylinder >> 8) << 6, cylinder & 0xFF])


def master_boot_record(boot_sector):
    """Bytes 440 to 509 of sector 0: the disk signature and a partition table
    with one active FAT12 entry that covers the volume from sector 0 on, its
    cylinder, head and sector fields in the parameter block's geometry.

    Active, because many BIOSes offer a USB stick only with an active entry;
    from sector 0, so that sector 0 stays the volume's boot sector for a
    floppy boot; in the block's geometry, because a BIOS that treats the
    stick as a hard disk may take its geometry from the entry's last sector.
    A disk signature that is not 0 keeps systems from writing their own."""
    def field(offset, size=2):
        return int.from_bytes(boot_sector[offset:offset + size], "little")

    total = field(LAYOUT.BPB_TOTAL_SECTORS) or field(LAYOUT.BPB_TOTAL_SECTORS_32, 4)
    sectors_per_track, heads = field(LAYOUT.BPB_SECTORS_PER_TRACK), field(LAYOUT.BPB_HEADS)
    if field(LAYOUT.BPB_HIDDEN_SECTORS, 4) != 0:
        sys.exit("make_image: the volume must start at sector 0 (hidden sectors 0)")
    entry = (bytes([ACTIVE]) + chs(0, sectors_per_track, heads) + bytes([TYPE_FAT12]) +
             chs(total - 1, sectors_per_track, heads) +
             (0).to_bytes(4, "little") + total.to_bytes(4, "little"))
    return (VOLUME_ID.to_bytes(4, "little") + bytes(2) + entry +
            bytes(LAYOUT.BOOT_SIGNATURE_OFFSET - LAYOUT.MBR_PARTITION_TABLE - len(entry)))


def run(*command):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null")
    result = subprocess.run(command, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"make_image: {' '.join(command)} failed:\n{result.stdout}{result.stderr}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--boot-sector", required=True, type=pathlib.Path)
    parser.add_argument("--program", required=True, type=pathlib.Path)
    parser.add_argument("--port-list", required=True, type=pathlib.Path)
    parser.add_argument("--output", required=True, type=pathlib.Path)
    parser.add_argument("--report-size", type=int, default=32768)
    args = parser.parse_args()

    boot = args.boot_sector.read_bytes()
    signature = LAYOUT.BOOT_SIGNATURE.to_bytes(2, "little")
    if len(boot) != LAYOUT.BOOT_SECTOR_SIZE or boot[LAYOUT.BOOT_SIGNATURE_OFFSET:] != signature:
        sys.exit(f"make_image: {args.boot_sector} is no boot sector")
    if any(boot[LAYOUT.MBR_DISK_SIGNATURE:LAYOUT.BOOT_SIGNATURE_OFFSET]):
        sys.exit(f"make_image: {args.boot_sector} has code where the partition table goes")

    image = args.output
    partial = image.with_suffix(".partial")
    partial.unlink(missing_ok=True)
    # The standard 1.44 MB layout: 512-byte sectors, one per cluster, two
    # FATs, 224 root entries, media byte F0h, 18 sectors a track, 2 heads.
    run("mkfs.fat", "-C", "-F", "12", "-f", "2", "-r", "224", "-s", "1",
        "-S", str(LAYOUT.BOOT_SECTOR_SIZE), "-M", "0xF0", "-g", "2/18", "-n", "ZELTRA",
        "-i", f"{VOLUME_ID:08X}", "--invariant", str(partial), str(FLOPPY_KB))
    with open(partial, "r+b") as disk:
        written = bytearray(disk.read(LAYOUT.BOOT_SECTOR_SIZE))
        merged = (boot[:PARAMETER_BLOCK.start] + written[PARAMETER_BLOCK] +
                  boot[PARAMETER_BLOCK.stop:LAYOUT.MBR_DISK_SIGNATURE])
        merged += master_boot_record(merged) + boot[LAYOUT.BOOT_SIGNATURE_OFFSET:]
        disk.seek(0)
        disk.write(merged)

    with tempfile.TemporaryDirectory() as folder:
        files = [
            ("ZELTRA.BIN", args.program.read_bytes()),
            ("TALVIREN.CFG", args.port_list.read_bytes()),
            ("ZELTRA.TXT", report_file(NO_REPORT_YET, args.report_size)),
        ]
        for name, contents in files:
            path = pathlib.Path(folder) / name
            path.write_bytes(contents)
            os.utime(path, (FILE_TIME, FILE_TIME))
            run("mcopy", "-m", "-i", str(partial), str(path), f"::{name}")
    partial.replace(image)
    used = sum(len(c) for _, c in files)
    print(f"zeltra.img: {image.stat().st_size} bytes, files {used} bytes "
          f"(ZELTRA.BIN {len(files[0][1])})")


if __name__ == "__main__":
    main()
