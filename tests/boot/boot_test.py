#!/usr/bin/env python3
"""zeltra.img booted in an emulator with its own BIOS, read off the screen.

Each case writes the case's TALVIREN.CFG onto a copy of the image with
mtools (or deletes it), boots the copy in QEMU (SeaBIOS) or Bochs as a
floppy or as a hard disk, waits for the report viewer, and reads the text
screen page by page while it presses the viewer's keys. The pages, put
together by the line numbers in the status line, must be the report that
zeltra-sim prints for a description of the same emulated PC
(qemu-seabios.toml, bochs.toml) with the same port list, followed by the
boot image's own lines. Every page must show what the whole says at its
lines. After the run, mtools reads TALVIREN.CFG and ZELTRA.TXT back from
the image, and fsck.fat must find the file system clean.

COM1's connector goes to an echo server on the loopback interface. The
round trip is host time, not emulated time, so on a busy host the byte may
come back at a lower rate of the sweep, or too late for any: the RXD-TXD
cell of the echoed port may read any rate or "нет", with the verdict that
follows from it; every other byte must match. That bytes really went round
is shown by the echo server's count.

Usage: boot_test.py --emulator qemu|bochs --case NAME --image zeltra.img
                    --elf ZELTRA.BIN.elf --sim zeltra-sim
                    --break-key-code break_key.bin [--keep DIR]
       boot_test.py --list-cases
Exit status 0 pass, 1 fail, 77 skipped (no emulator).
"""

import argparse
import difflib
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import emulators  # noqa: E402
from echo_server import EchoServer  # noqa: E402

COLUMNS = 80
PAGE_ROWS = 24
REPORT_FILE_SIZE = 32768
DEFAULT_PORT_LIST = b"03F8\r\n02F8\r\n03E8\r\n02E8\r\n"
ECHO_BASE = 0x3F8

# The viewer's keys pressed after the first stop, which shows the end. With
# 26 lines: Home shows 1-24, PgDn 3-26 (as far as it goes), Up 2-25, Down
# 3-26, PgUp 1-24, End 3-26.
KEYS = ["home", "pgdn", "up", "down", "pgup", "end"]

BREAK_NOTE = "-- Broken off by Ctrl-C or Ctrl-Break --"
SAVED = "The report is saved as ZELTRA.TXT on the boot disk."
RESTART = "Press Ctrl-Alt-Del to restart the PC."


class Break:
    """A break key that reaches the program when its run reaches the
    function `symbol`: "ctrl-c", put into the BIOS keyboard buffer, or
    "ctrl-break", pressed on the keyboard. The report then ends before the
    first line that begins with `report_ends_before`."""

    def __init__(self, key, symbol, report_ends_before):
        self.key, self.symbol, self.report_ends_before = key, symbol, report_ends_before


class Case:
    def __init__(self, medium, port_list, port_list_after, brk=None, memory_kb=None,
                 fragment_program=False):
        self.medium = medium                    # "floppy" or "disk"
        self.port_list = port_list              # TALVIREN.CFG on the image, None for none
        self.port_list_after = port_list_after  # what the run leaves there
        self.brk = brk                          # a Break, or None
        self.memory_kb = memory_kb              # what int 12h answers, when the case changes it
        self.fragment_program = fragment_program  # ZELTRA.BIN copied anew, in two pieces


PRINT_SHARED_IRQ_SECTION = "_ZN6zeltra21printSharedIrqSectionERNS_12ReportWriterERKNS_9PortTableE"
RUN_LOOPBACK_TESTS = "_ZN6zeltra16runLoopbackTestsERNS_6PortIoERNS_9PortTableEPNS_11RunObserverE"
SHARED_IRQ_HEADING = "-- Check shared IRQ --"
STATUS_TABLE_HEADING = "Port Base IRQ"

CASES = {
    # The image as built: the four standard addresses.
    "floppy_default_list": Case("floppy", DEFAULT_PORT_LIST, DEFAULT_PORT_LIST),
    # Edited with mtools: COM2 is an address where no UART answers, so it
    # gets no line; 3F8 is COM3. The file stays as the user wrote it.
    "hard_disk_edited_list": Case("disk", b"2F8\r\n280\r\n3F8\r\n", b"2F8\r\n280\r\n3F8\r\n"),
    # The same list with LF line ends and a line that is not an address, as
    # a Unix editor may leave it: the same run, nothing on screen about the
    # skipped line, and the file as the user wrote it.
    "hard_disk_lf_list": Case("disk", b"COM1\n2F8\n280\n3F8\n", b"COM1\n2F8\n280\n3F8\n"),
    # No TALVIREN.CFG: the four defaults are used, and no file is made,
    # since the image never allocates disk space.
    "hard_disk_no_list": Case("disk", None, None),
    # A list whose first line is empty yields no address: the defaults are
    # written over it in place (its one cluster holds them).
    "floppy_unusable_list": Case("floppy", b"\r\n3F8\r\n", DEFAULT_PORT_LIST),
    # Ctrl-C while the report is written: it is acted on at the first
    # console write of the shared-IRQ section, after the status table.
    "floppy_break_in_report": Case("floppy", DEFAULT_PORT_LIST, DEFAULT_PORT_LIST,
                                   brk=Break("ctrl-c", PRINT_SHARED_IRQ_SECTION,
                                             SHARED_IRQ_HEADING)),
    # Ctrl-Break pressed on the keyboard as the loopback tests begin, every
    # UART under test: the BIOS's keyboard handler notes it at once, and the
    # program acts on it at its first console write after every port is put
    # back, the status table's first line. The report ends after the banner
    # and the first heading; COM1 still echoes, as the tests went on.
    "hard_disk_ctrl_break_in_port_work": Case("disk", DEFAULT_PORT_LIST, DEFAULT_PORT_LIST,
                                              brk=Break("ctrl-break", RUN_LOOPBACK_TESTS,
                                                        STATUS_TABLE_HEADING)),
    # ZELTRA.BIN copied onto the stick anew, as a user updating it would:
    # a small file now holds its first cluster, so it lies in two pieces
    # (after the small file, and after ZELTRA.TXT) and the boot sector must
    # follow its chain through the FAT.
    "hard_disk_fragmented_program": Case("disk", DEFAULT_PORT_LIST, DEFAULT_PORT_LIST,
                                         fragment_program=True),
    # A PC with 128 KB of conventional memory (the BIOS's count at 40:13 is
    # lowered before the program starts): refused with a message, nothing
    # touched.
    "floppy_too_little_memory": Case("floppy", DEFAULT_PORT_LIST, DEFAULT_PORT_LIST,
                                     memory_kb=128),
}
BIOS_MEMORY_SIZE = 0x413
REFUSAL = ["ZELTRA needs 192 KB of conventional memory.", RESTART]
NO_REPORT_YET = b"No report yet: boot a PC from this disk and ZELTRA saves its report here.\r\n"

MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null")


def mtools(*arguments, check=True):
    result = subprocess.run(arguments, env=MTOOLS_ENV, capture_output=True)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(arguments)}: {result.stderr.decode(errors='replace')}")
    return result


def read_file(image, name):
    """A file of the image, or None when there is none."""
    result = mtools("mtype", "-i", str(image), f"::{name}", check=False)
    return result.stdout if result.returncode == 0 else None


def symbol(elf, name):
    out = subprocess.run(["nm", str(elf)], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == name:
            return int(parts[0], 16)
    raise RuntimeError(f"{elf} has no symbol {name}")


def screen_lines(cp866):
    """Text laid out as the console lays it: CR LF ends a line, and a line
    wraps after 80 columns."""
    lines = []
    for line in cp866.decode("cp866").split("\r\n")[:-1]:
        while len(line) > COLUMNS:
            lines.append(line[:COLUMNS])
            line = line[COLUMNS:]
        lines.append(line)
    return lines


def rows(screen):
    return [bytes(screen[(r * COLUMNS + c) * 2] for c in range(COLUMNS)).decode("cp866")
            for r in range(PAGE_ROWS + 1)]


STATUS = re.compile(r"^ Lines (\d+)-(\d+) of (\d+) \| PgUp PgDn Up Down Home End \| "
                    r"Ctrl-Alt-Del restarts *$")


def assemble(screens, failures):
    """The whole text from the pages, and the first line each page showed."""
    text = {}
    tops = []
    total = None
    for n, screen in enumerate(screens):
        page = rows(screen)
        match = STATUS.match(page[PAGE_ROWS])
        if not match:
            failures.append(f"page {n}: no status line: {page[PAGE_ROWS]!r}")
            tops.append(None)
            continue
        first, last, count = (int(g) for g in match.groups())
        total = count if total is None else total
        if count != total:
            failures.append(f"page {n}: {count} lines, earlier pages said {total}")
        tops.append(first)
        for row in range(PAGE_ROWS):
            line = first + row
            shown = page[row].rstrip()
            if line > last:
                if shown:
                    failures.append(f"page {n}: row {row + 1} below the last line shows {shown!r}")
                continue
            if text.setdefault(line, shown) != shown:
                failures.append(f"page {n}: line {line} reads {shown!r}, another page {text[line]!r}")
    if total is None:
        return [], tops
    missing = [line for line in range(1, total + 1) if line not in text]
    if missing:
        failures.append(f"lines never shown: {missing}")
    return [text.get(line, "") for line in range(1, total + 1)], tops


def expected_tops(count):
    """The first line of each page for KEYS, starting from the end."""
    last_top = max(1, count - PAGE_ROWS + 1)
    top = last_top
    tops = [top]
    for key in KEYS:
        if key == "home":
            top = 1
        elif key == "end":
            top = last_top
        elif key == "up":
            top = max(1, top - 1)
        elif key == "down":
            top = min(last_top, top + 1)
        elif key == "pgup":
            top = max(1, top - PAGE_ROWS)
        elif key == "pgdn":
            top = min(last_top, top + PAGE_ROWS)
        tops.append(top)
    return tops


LOOPBACK_ROW = re.compile(r"^(COM(\d+) )( *\d+  |  нет   )(.{30})(.*)$")
# The sweep's seven rates: divisors 1, 2, 4, ..., 64.
RATES = {str(115200 >> k) for k in range(7)}


def hold_echo_cell(lines, echo_port, failures, label):
    """Replaces the echoed port's RXD-TXD cell and verdict with a mark, once
    they are seen to agree: a rate means data came back; with every modem
    signal failing (the emulators' stuck modem inputs) the verdict is then
    "Не все исправно. ", and without data "Заглушка отсутствует"."""
    try:
        start = lines.index("COM  RXD-TXD CTS-RTS DTR-DSR DTR-CD DTR-RI") + 1
    except ValueError:
        return lines, None
    held = list(lines)
    cell_seen = None
    for k in range(start, len(lines)):
        match = LOOPBACK_ROW.match(lines[k])
        if not match:
            break
        if int(match.group(2)) != echo_port:
            continue
        cell = match.group(3).strip()
        signals = match.group(4)
        verdict = match.group(5)
        data_ok = cell != "нет"
        if data_ok and cell not in RATES:
            failures.append(f"{label}: COM{echo_port} RXD-TXD reads {cell!r}, no rate of the sweep")
        any_signal = "есть" in signals
        all_signals = "нет" not in signals
        if data_ok and all_signals:
            wanted = "Порт исправен. "
        elif data_ok or any_signal:
            wanted = "Не все исправно. "
        else:
            wanted = "Заглушка отсутствует"
        if verdict.rstrip() != wanted.rstrip():
            failures.append(f"{label}: COM{echo_port} verdict {verdict!r} after RXD-TXD {cell!r}")
        if not all_signals:
            verdict = "<verdict>"
        held[k] = f"{match.group(1)}<rate>  {signals}{verdict}"
        cell_seen = cell
    return held, cell_seen


def bases_used(port_list):
    """The addresses a run takes from this TALVIREN.CFG (lists with no 0, no
    repeat and no Ctrl-Z): the lines of 1 to 4 hex digits, blanks around them
    allowed, up to the first line without digits, with every other line
    skipped; or the defaults when there are none. CR LF, LF and CR end lines."""
    bases = []
    for line in re.split(rb"\r\n|\n|\r", port_list or b""):
        text = line.strip(b" \t")
        if not text:
            break
        if re.fullmatch(rb"[0-9A-Fa-f]{1,4}", text):
            bases.append(int(text, 16))
    return bases or [int(line, 16) for line in DEFAULT_PORT_LIST.split(b"\r\n") if line]


def simulated_report(sim, machine, port_list, folder):
    run_dir = folder / "sim"
    run_dir.mkdir()
    if port_list is not None:
        (run_dir / "TALVIREN.CFG").write_bytes(port_list)
    result = subprocess.run([str(sim), "--machine", str(machine), "--dir", str(run_dir),
                             "--encoding", "cp866"], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"zeltra-sim failed: {result.stderr.decode(errors='replace')}")
    return result.stdout


def cut_before(report, line_start):
    """The report as far as a break before the first line that begins with
    `line_start` lets it come."""
    text = report.decode("cp866")
    return text[:text.index("\r\n" + line_start) + 2].encode("cp866")


def prepare_image(args, case, folder, failures):
    image = folder / "zeltra.img"
    shutil.copyfile(args.image, image)
    if case.port_list is None:
        mtools("mdel", "-i", str(image), "::TALVIREN.CFG")
    else:
        source = folder / "TALVIREN.CFG"
        source.write_bytes(case.port_list)
        mtools("mcopy", "-o", "-i", str(image), str(source), "::TALVIREN.CFG")
    if read_file(image, "TALVIREN.CFG") != case.port_list:
        failures.append("TALVIREN.CFG on the image before the run is not the case's")
    if case.fragment_program:
        program = folder / "ZELTRA.BIN"
        program.write_bytes(read_file(image, "ZELTRA.BIN"))
        filler = folder / "FILLER.TXT"
        filler.write_bytes(b"x\r\n")
        mtools("mdel", "-i", str(image), "::ZELTRA.BIN")
        mtools("mcopy", "-i", str(image), str(filler), "::FILLER.TXT")
        mtools("mcopy", "-i", str(image), str(program), "::ZELTRA.BIN")
        pieces = mtools("mshowfat", "-i", str(image), "::ZELTRA.BIN").stdout.decode()
        if pieces.count("<") < 2:
            failures.append(f"ZELTRA.BIN did not come out fragmented: {pieces.strip()}")
    return image


def check_file_system(image, case, failures):
    if read_file(image, "TALVIREN.CFG") != case.port_list_after:
        failures.append(f"TALVIREN.CFG after the run is {read_file(image, 'TALVIREN.CFG')!r}, "
                        f"not {case.port_list_after!r}")
    fsck = subprocess.run(["fsck.fat", "-n", str(image)], capture_output=True, text=True)
    if fsck.returncode != 0:
        failures.append(f"fsck.fat finds the file system damaged:\n{fsck.stdout}{fsck.stderr}")


def check_refusal(stops, image, case, echoed, failures):
    shown = [line.rstrip() for line in rows(stops.screens[0])]
    if echoed:
        failures.append(f"COM1 sent {echoed} bytes although the program refused to run")
    for line in REFUSAL:
        if line not in shown:
            failures.append(f"the screen lacks {line!r}:\n" + "\n".join(shown))
    saved = read_file(image, "ZELTRA.TXT")
    if saved is None or not saved.startswith(NO_REPORT_YET):
        failures.append("ZELTRA.TXT was written although the program refused to run")
    check_file_system(image, case, failures)
    return failures


def break_injection(args, brk):
    if brk is None:
        return None
    address = symbol(args.elf, brk.symbol)
    if brk.key == "ctrl-c":
        return emulators.ctrl_c_at(address)
    # The code that types the key goes just past the program's .bss, far
    # below its stack.
    scratch = (symbol(args.elf, "_end") + 15) & ~15
    return emulators.CtrlBreak(address, scratch, args.break_key_code.read_bytes())


def run_case(args, folder):
    case = CASES[args.case]
    run_emulator, echo_kind, machine_name = emulators.EMULATORS[args.emulator]
    failures = []
    image = prepare_image(args, case, folder, failures)

    if case.memory_kb is not None:
        wait_address = symbol(args.elf, "zeltraRefused")
        injection = emulators.Injection(symbol(args.elf, "_start"), BIOS_MEMORY_SIZE,
                                        case.memory_kb.to_bytes(2, "little"))
        keys = []
    else:
        wait_address = symbol(args.elf, "zeltraWaitForKey")
        injection = break_injection(args, case.brk)
        keys = KEYS
    echo = EchoServer(echo_kind)
    try:
        stops = run_emulator(image, case.medium, echo.port, wait_address, keys, injection, folder)
    finally:
        echo.stop()
    print(f"{args.emulator} {args.case}: boot to report {stops.first_stop_seconds:.2f} s, "
          f"echo server returned {echo.echoed} bytes")
    if case.memory_kb is not None:
        return check_refusal(stops, image, case, echo.echoed, failures)

    report = simulated_report(args.sim, HERE / machine_name, case.port_list, folder)
    if case.brk:
        report = cut_before(report, case.brk.report_ends_before) + (BREAK_NOTE + "\r\n").encode()
    expected_log = report
    # The screen cannot show trailing blanks.
    expected = [line.rstrip() for line in
                screen_lines(expected_log + f"\r\n{SAVED}\r\n{RESTART}\r\n".encode())]

    actual, tops = assemble(stops.screens, failures)
    if tops != expected_tops(len(expected)):
        failures.append(f"pages began at lines {tops}, keys {KEYS} should show "
                        f"{expected_tops(len(expected))}")
    bases = bases_used(case.port_list)
    echo_com = bases.index(ECHO_BASE) + 1 if ECHO_BASE in bases else None
    held_actual, cell = hold_echo_cell(actual, echo_com, failures, "screen")
    held_expected, _ = hold_echo_cell(expected, echo_com, failures, "zeltra-sim")
    if cell is not None:
        print(f"COM{echo_com} RXD-TXD on screen: {cell}")
    if echo_com is not None and echo.echoed == 0:
        failures.append("the echo server returned no byte: COM1 sent nothing")
    if held_actual != held_expected:
        failures.append("the screen differs from zeltra-sim's report:\n" + "\n".join(
            unified_diff(held_expected, held_actual)))

    # The image after the run.
    check_file_system(image, case, failures)
    saved = read_file(image, "ZELTRA.TXT")
    if saved is None or len(saved) != REPORT_FILE_SIZE:
        failures.append(f"ZELTRA.TXT is {len(saved) if saved else 'missing'}, "
                        f"not {REPORT_FILE_SIZE} bytes")
    else:
        # The report exactly as written (its last line ends in CR LF), then
        # blanks and a last CR LF.
        body = saved[:-2].rstrip(b" ")
        if saved[-2:] != b"\r\n" or not body.endswith(b"\r\n"):
            failures.append("ZELTRA.TXT: the report is not followed by blanks and a last CR LF")
        held_file, _ = hold_echo_cell(screen_lines(body), echo_com, failures, "ZELTRA.TXT")
        held_log, _ = hold_echo_cell(screen_lines(expected_log), echo_com, failures, "zeltra-sim")
        if held_file != held_log:
            failures.append("ZELTRA.TXT does not hold the report:\n" + "\n".join(
                unified_diff(held_log, held_file)))
    return failures


def unified_diff(expected, actual):
    return difflib.unified_diff(expected, actual, "expected", "screen", lineterm="")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list-cases", action="store_true")
    parser.add_argument("--emulator", choices=sorted(emulators.EMULATORS))
    parser.add_argument("--case", choices=sorted(CASES))
    parser.add_argument("--image", type=pathlib.Path)
    parser.add_argument("--elf", type=pathlib.Path)
    parser.add_argument("--sim", type=pathlib.Path)
    parser.add_argument("--break-key-code", type=pathlib.Path)
    parser.add_argument("--keep", type=pathlib.Path, help="keep the run's files here")
    args = parser.parse_args()
    if args.list_cases:
        print(";".join(CASES))
        return 0
    return emulators.run_test("boot_test", args.keep, lambda folder: run_case(args, folder))


if __name__ == "__main__":
    sys.exit(main())
