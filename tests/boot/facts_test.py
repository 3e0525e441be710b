#!/usr/bin/env python3
"""What the emulated PCs of the boot tests do, measured on them: the facts
that qemu-seabios.toml and bochs.toml rest on (README.md in this folder).

port_probe.bin (port_probe.S) takes ZELTRA.BIN's place on a copy of
zeltra.img, so the boot sector loads it and it finds the PC as the firmware
leaves it for the diagnostic: the emulator is started exactly as for the
boot tests (emulators.py), COM1 on the echo server. The probe runs the
script below, a list of port reads and writes, with interrupts off; the
test then reads its record, the BIOS data area and the boot sector's copy
of the parameter block, checks every fact the descriptions rest on, and
prints every reading. The echo's round trip is host time (see README.md),
so its figures are printed, never checked. A floppy boot measures the
ports; a hard-disk boot, the geometry the BIOS gives that disk.

Usage: facts_test.py --emulator qemu|bochs --image zeltra.img
                     --probe port_probe.bin [--keep DIR]
Exit status 0 pass, 1 fail, 77 skipped (no emulator).
"""

import argparse
import pathlib
import shutil
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import emulators  # noqa: E402
from boot_test import mtools  # noqa: E402
from echo_server import EchoServer  # noqa: E402

PARKED = 2           # port_probe.S's `parked` loop, from its start
RECORD = 0x18000     # where the probe records, 1000:8000
RECORD_BYTES = 512
BIOS_DATA = (0x400, 0x100)
BOOT_SECTOR = (0x7C00, 0x40)

IN, OUT, TIMER, WAIT = 1, 2, 3, 4
BASES = [0x3F8, 0x2F8, 0x3E8, 0x2E8]
IER, IIR, LCR, MCR, LSR, MSR, SCR = 1, 2, 3, 4, 5, 6, 7
DLAB = 0x80
PIC_COMMAND, PIC_MASK, SLAVE_MASK = 0x20, 0x21, 0xA1
READ_IRR = 0x0A  # OCW3


class Script:
    """A probe script, and the names of what it records, in order."""

    def __init__(self):
        self.entries = bytearray()
        self.names = []  # (name, "byte" or "wait")

    def _entry(self, operation, port=0, value=0):
        self.entries += bytes([operation]) + port.to_bytes(2, "little") + bytes([value])

    def read(self, port, name):
        self._entry(IN, port)
        self.names.append((name, "byte"))

    def write(self, port, value):
        self._entry(OUT, port, value)

    def start_timer(self):
        self._entry(TIMER)

    def wait(self, port, mask, name):
        self._entry(WAIT, port, mask)
        self.names.append((name, "wait"))

    def code(self):
        return bytes(self.entries) + bytes(4)  # operation 0 ends it

    def decode(self, record):
        values, at = {}, 0
        for name, kind in self.names:
            if kind == "byte":
                values[name] = record[at]
                at += 1
            else:
                ticks = record[at + 1] * 0x10000 + int.from_bytes(record[at + 2:at + 4], "little")
                values[name] = {"seen": record[at] == 1, "ticks": ticks}
                at += 4
        return values


def probe_script():
    s = Script()
    # Every UART as the firmware left it.
    for n, base in enumerate(BASES, 1):
        for name, offset in (("IER", IER), ("IIR", IIR), ("LCR", LCR), ("MCR", MCR),
                             ("LSR", LSR), ("MSR", MSR)):
            s.read(base + offset, f"COM{n} {name}")
        s.write(base + LCR, DLAB)
        s.read(base, f"COM{n} DLL")
        s.read(base + 1, f"COM{n} DLM")
        s.write(base + LCR, 0x00)
    # The modem-status inputs while MCR drives the outputs, and in loop mode.
    for n, base in ((1, 0x3F8), (2, 0x2F8)):
        for mcr in (0x00, 0x03, 0x0B, 0x13, 0x1F):
            s.write(base + MCR, mcr)
            s.read(base + MSR, f"COM{n} MSR first read, MCR {mcr:02X}")
            s.read(base + MSR, f"COM{n} MSR, MCR {mcr:02X}")
        s.write(base + MCR, 0x00)
    # FIFOs.
    for n, base in enumerate(BASES, 1):
        s.write(base + IIR, 0x01)
        s.read(base + IIR, f"COM{n} IIR after FCR 01")
        s.write(base + IIR, 0x00)
        s.read(base + IIR, f"COM{n} IIR after FCR 00")
    # The interrupt path: the request register of the master 8259 while a
    # UART's THR-empty interrupt is enabled and after, with OUT2 off (COM1,
    # line 4) and on (COM2, line 3); then COM1 with OUT2 while COM3, on the
    # same line, sits with OUT2 on and no interrupt.
    s.read(PIC_MASK, "master mask")
    s.read(SLAVE_MASK, "slave mask")
    s.write(PIC_COMMAND, READ_IRR)
    s.read(PIC_COMMAND, "IRR at start")
    for n, base, mcr in ((1, 0x3F8, 0x00), (2, 0x2F8, 0x08)):
        s.write(base + MCR, mcr)
        s.read(PIC_COMMAND, f"IRR, COM{n} MCR {mcr:02X} IER 00")
        s.write(base + IER, 0x02)
        s.read(PIC_COMMAND, f"IRR, COM{n} MCR {mcr:02X} IER 02")
        s.write(base + IER, 0x00)
        s.read(PIC_COMMAND, f"IRR, COM{n} MCR {mcr:02X} IER 00 again")
        s.write(base + MCR, 0x00)
    s.write(0x3E8 + MCR, 0x08)
    s.write(0x3F8 + MCR, 0x08)
    s.write(0x3F8 + IER, 0x02)
    s.read(PIC_COMMAND, "IRR, COM1 MCR 08 IER 02, COM3 MCR 08 IER 00")
    s.write(0x3F8 + IER, 0x00)
    s.write(0x3F8 + MCR, 0x00)
    s.write(0x3E8 + MCR, 0x00)
    # The parallel ports' status registers, and the game port untouched and
    # right after a write fires its one-shots (as the diagnostic reads it).
    for port in (0x379, 0x279, 0x3BD, 0x201):
        s.read(port, f"port {port:03X}")
    s.write(0x201, 0x00)
    s.read(0x201, "port 201 after a write")
    # COM1's echo: a byte out, the ticks until it is back.
    for label, fcr, divisor, byte in (("FIFO on, divisor 1", 0x07, 1, 0x55),
                                      ("FIFO off, divisor 1", 0x00, 1, 0xAA),
                                      ("FIFO off, divisor 12", 0x00, 12, 0x0F)):
        s.write(0x3F8 + LCR, DLAB)
        s.write(0x3F8, divisor)
        s.write(0x3F9, 0)
        s.write(0x3F8 + LCR, 0x03)
        s.write(0x3F8 + MCR, 0x03)
        s.write(0x3F8 + IIR, fcr)
        s.read(0x3F8, f"echo {label}: RBR before")
        s.start_timer()
        s.write(0x3F8, byte)
        s.wait(0x3F8 + LSR, 0x01, f"echo {label}")
        s.read(0x3F8, f"echo {label}: byte back (sent {byte:02X})")
    return s


def bit(value, number):
    return bool(value >> number & 1)


# What each description rests on. Each check: a text, the reading's name
# (or a function of all readings) and the value wanted.
def checks(emulator, v):
    want = []
    registers = {"qemu": (0x00, 0x08, 12), "bochs": (0x00, 0x00, 1)}[emulator]
    inputs = {"qemu": 0xB0, "bochs": 0x30}[emulator]
    for n in range(1, 5):
        lcr, mcr, divisor = registers
        want.append((f"COM{n}: the firmware leaves LCR {lcr:02X}, MCR {mcr:02X}, divisor {divisor}",
                     (v[f"COM{n} LCR"], v[f"COM{n} MCR"], v[f"COM{n} DLL"] | v[f"COM{n} DLM"] << 8),
                     registers))
        want.append((f"COM{n}: IIR reads C1 after FCR 01 (a 16550A), 01 after FCR 00",
                     (v[f"COM{n} IIR after FCR 01"], v[f"COM{n} IIR after FCR 00"]), (0xC1, 0x01)))
    for n in (1, 2):
        want.append((f"COM{n}: the modem inputs read {inputs >> 4:X}x whatever MCR drives",
                     [v[f"COM{n} MSR, MCR {mcr:02X}"] & 0xF0 for mcr in (0x00, 0x03, 0x0B)],
                     [inputs] * 3))
    irr = [name for name in v if name.startswith("IRR")]
    if emulator == "qemu":
        # The requests are latched before the program starts, so whether
        # OUT2 gates a UART's interrupt cannot be seen here (the Linux
        # guest's facts show that it does not).
        want.append(("lines 3 and 4 are requested in the IRR from the start, and stay so "
                     "whatever the UARTs do", [v[name] & 0x18 for name in irr], [0x18] * len(irr)))
        parallel = 0xD9
    else:
        want.append(("lines 3 and 4 request nothing at the start",
                     v["IRR at start"] & 0x18, 0x00))
        want.append(("COM1's THR-empty interrupt does not reach line 4 with OUT2 off",
                     bit(v["IRR, COM1 MCR 00 IER 02"], 4), False))
        want.append(("COM2's reaches line 3 with OUT2 on, and the IRR follows the line down",
                     (bit(v["IRR, COM2 MCR 08 IER 02"], 3),
                      bit(v["IRR, COM2 MCR 08 IER 00 again"], 3)), (True, False)))
        want.append(("COM3 with OUT2 on and no interrupt does not hold line 4 from COM1",
                     bit(v["IRR, COM1 MCR 08 IER 02, COM3 MCR 08 IER 00"], 4), True))
        parallel = 0xD8
    want.append(("port 379 (LPT1 status)", v["port 379"], parallel))
    want.append(("ports 279 and 3BD read FF: nothing decodes them",
                 (v["port 279"], v["port 3BD"]), (0xFF, 0xFF)))
    want.append(("port 201 reads FF right after a write, as the diagnostic reads it",
                 v["port 201 after a write"], 0xFF))
    return want


def boot(args, medium, folder, script):
    image = folder / f"probe-{medium}.img"
    shutil.copyfile(args.image, image)
    probe = folder / "ZELTRA.BIN"
    probe.write_bytes(args.probe.read_bytes() + script.code())
    mtools("mdel", "-i", str(image), "::ZELTRA.BIN")
    mtools("mcopy", "-i", str(image), str(probe), "::ZELTRA.BIN")
    run_emulator, echo_kind, _ = emulators.EMULATORS[args.emulator]
    run_folder = folder / medium
    run_folder.mkdir()
    echo = EchoServer(echo_kind)
    try:
        stops = run_emulator(image, medium, echo.port, PARKED, [], None, run_folder,
                             reads=[(RECORD, RECORD_BYTES), BIOS_DATA, BOOT_SECTOR])
    finally:
        echo.stop()
    return stops.memory


def word(data, offset):
    return int.from_bytes(data[offset:offset + 2], "little")


def firmware_lines(medium, bios_data, boot_sector):
    """The BIOS data area and the boot sector's findings, as text."""
    ports = [word(bios_data, 2 * k) for k in range(4)]
    printers = [word(bios_data, 8 + 2 * k) for k in range(3)]
    return [
        f"{medium}: boot drive {boot_sector[0x24]:02X}, int 13h extensions "
        f"{'yes' if boot_sector[0x05] else 'no'}, geometry for CHS reads "
        f"{word(boot_sector, 0x1A)} heads x {word(boot_sector, 0x18)} sectors",
        f"{medium}: BIOS data area: COM bases {' '.join(f'{p:04X}' for p in ports)}, "
        f"LPT bases {' '.join(f'{p:04X}' for p in printers)}, "
        f"{word(bios_data, 0x13)} KB of conventional memory",
    ]


def run(args, folder):
    script = probe_script()
    floppy = boot(args, "floppy", folder, script)
    disk = boot(args, "disk", folder, script)
    values = script.decode(floppy[0])
    failures = []
    print(f"{args.emulator}: readings (floppy boot)")
    for name, value in values.items():
        if isinstance(value, dict):
            shown = f"{'back' if value['seen'] else 'not back'} after {value['ticks']} ticks"
        else:
            shown = f"{value:02X}"
        print(f"  {name}: {shown}")
    for line in firmware_lines("floppy", floppy[1], floppy[2]) + firmware_lines(
            "disk", disk[1], disk[2]):
        print(f"  {line}")
    for text, found, wanted in checks(args.emulator, values):
        verdict = "ok" if found == wanted else "DIFFERS"
        print(f"  [{verdict}] {text}")
        if found != wanted:
            failures.append(f"{text}: reads {found}, the description rests on {wanted}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", required=True, choices=sorted(emulators.EMULATORS))
    parser.add_argument("--image", required=True, type=pathlib.Path)
    parser.add_argument("--probe", required=True, type=pathlib.Path)
    parser.add_argument("--keep", type=pathlib.Path, help="keep the run's files here")
    args = parser.parse_args()
    return emulators.run_test("facts_test", args.keep, lambda folder: run(args, folder))


if __name__ == "__main__":
    sys.exit(main())
