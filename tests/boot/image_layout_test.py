#!/usr/bin/env python3
"""zeltra.img's sector 0 read the ways the tools of a host read it.

Sector 0 is the FAT volume's boot sector and the disk's master boot record
at once. This test decodes it by hand and holds the result against what
sfdisk reports for the partition table, what fsck.fat and mtools make of
the file system, and what blkid calls the image:

- the parameter block of a 1.44 MB floppy (512-byte sectors, 2880 of them,
  18 a track, 2 heads, no hidden sectors), the jump before it and 55AAh;
- one partition entry, marked active (80h), type 01h (FAT12), from sector 0
  over all 2880 sectors, its cylinder, head and sector fields those of the
  parameter block's geometry; the other three entries empty; a disk
  signature that is not 0 (so no system writes one over the boot code);
- the boot code ends before the disk signature;
- the files ZELTRA.BIN, TALVIREN.CFG and ZELTRA.TXT, TALVIREN.CFG holding
  the four standard addresses as the diagnostic writes them.

Usage: image_layout_test.py --image zeltra.img --boot-sector boot_sector.bin
Exit status 0 pass, 1 fail.
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys

SECTOR = 512
DISK_SIGNATURE = 0x1B8
PARTITION_TABLE = 0x1BE
ENTRY = 16
FLOPPY = {"bytes_per_sector": 512, "total": 2880, "sectors_per_track": 18, "heads": 2,
          "hidden": 0, "media": 0xF0}
FILES = ["ZELTRA.BIN", "TALVIREN.CFG", "ZELTRA.TXT"]
DEFAULT_PORT_LIST = b"03F8\r\n02F8\r\n03E8\r\n02E8\r\n"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null")


def word(data, offset):
    return int.from_bytes(data[offset:offset + 2], "little")


def dword(data, offset):
    return int.from_bytes(data[offset:offset + 4], "little")


def parameter_block(sector):
    return {"bytes_per_sector": word(sector, 0x0B), "total": word(sector, 0x13) or
            dword(sector, 0x20), "sectors_per_track": word(sector, 0x18),
            "heads": word(sector, 0x1A), "hidden": dword(sector, 0x1C), "media": sector[0x15]}


def decode_chs(field):
    """(cylinder, head, sector) of a partition entry's 3-byte address."""
    head, low, cylinder = field
    return (cylinder | (low & 0xC0) << 2, head, low & 0x3F)


def chs_of(sector, geometry):
    per_cylinder = geometry["sectors_per_track"] * geometry["heads"]
    return (sector // per_cylinder, sector % per_cylinder // geometry["sectors_per_track"],
            sector % geometry["sectors_per_track"] + 1)


def check_sector_zero(sector, boot_sector, failures):
    if sector[0] != 0xEB or sector[2] != 0x90:
        failures.append(f"sector 0 does not begin with a short jump and NOP: {sector[:3].hex()}")
    if sector[510:512] != b"\x55\xaa":
        failures.append("sector 0 does not end in 55AA")
    geometry = parameter_block(sector)
    if geometry != FLOPPY:
        failures.append(f"parameter block {geometry}, not a 1.44 MB floppy's {FLOPPY}")
    if sector[3:0x3E] == boot_sector[3:0x3E]:
        failures.append("the parameter block is the assembled placeholder, not mkfs.fat's")
    if sector[0x3E:DISK_SIGNATURE] != boot_sector[0x3E:DISK_SIGNATURE]:
        failures.append("the boot code on the image is not the assembled boot sector's")
    if any(boot_sector[DISK_SIGNATURE:510]):
        failures.append("the assembled boot sector has code at or after the disk signature")
    if dword(sector, DISK_SIGNATURE) == 0 or word(sector, DISK_SIGNATURE + 4) != 0:
        failures.append(f"disk signature {sector[DISK_SIGNATURE:PARTITION_TABLE].hex()}")

    entries = [sector[PARTITION_TABLE + k * ENTRY:PARTITION_TABLE + (k + 1) * ENTRY]
               for k in range(4)]
    first = entries[0]
    wanted = {"status": 0x80, "type": 0x01, "start": 0, "count": FLOPPY["total"],
              "first": chs_of(0, FLOPPY), "last": chs_of(FLOPPY["total"] - 1, FLOPPY)}
    found = {"status": first[0], "type": first[4], "start": dword(first, 8),
             "count": dword(first, 12), "first": decode_chs(first[1:4]),
             "last": decode_chs(first[5:8])}
    if found != wanted:
        failures.append(f"partition entry 1 is {found}, not {wanted}")
    for number, entry in enumerate(entries[1:], start=2):
        if any(entry):
            failures.append(f"partition entry {number} is not empty: {entry.hex()}")


def run(command, failures, env=None):
    try:
        result = subprocess.run(command, capture_output=True, text=True, env=env)
    except FileNotFoundError:
        failures.append(f"{command[0]} is not installed (deps/boot.txt lists its package)")
        return ""
    if result.returncode != 0:
        failures.append(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def check_tools(image, failures):
    dump = run(["sfdisk", "--json", str(image)], failures)
    if dump:
        table = json.loads(dump)["partitiontable"]
        partitions = [{key: part.get(key) for key in ("start", "size", "type", "bootable")}
                      for part in table.get("partitions", [])]
        wanted = [{"start": 0, "size": FLOPPY["total"], "type": "1", "bootable": True}]
        if table.get("label") != "dos" or partitions != wanted:
            failures.append(f"sfdisk reads label {table.get('label')!r}, partitions "
                            f"{partitions}, not a dos label with {wanted}")
    run(["fsck.fat", "-n", str(image)], failures)
    listing = run(["mdir", "-b", "-i", str(image), "::"], failures, env=MTOOLS_ENV)
    names = sorted(line.strip().removeprefix("::/") for line in listing.splitlines())
    if names != sorted(FILES):
        failures.append(f"mdir lists {names}, not {sorted(FILES)}")
    port_list = subprocess.run(["mtype", "-i", str(image), "::TALVIREN.CFG"],
                               capture_output=True, env=MTOOLS_ENV).stdout
    if port_list != DEFAULT_PORT_LIST:
        failures.append(f"TALVIREN.CFG holds {port_list!r}, not {DEFAULT_PORT_LIST!r}")
    kind = run(["blkid", "-p", "-o", "value", "-s", "TYPE", str(image)], failures).strip()
    if kind != "vfat":
        failures.append(f"blkid calls the image {kind!r}, not vfat")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--image", required=True, type=pathlib.Path)
    parser.add_argument("--boot-sector", required=True, type=pathlib.Path)
    args = parser.parse_args()
    failures = []
    with open(args.image, "rb") as disk:
        sector = disk.read(SECTOR)
    check_sector_zero(sector, args.boot_sector.read_bytes(), failures)
    check_tools(args.image, failures)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
