#!/usr/bin/env python3
"""ZELTRA.COM on a PC emulator whose devices none of us wrote.

Each case runs DOSBox headless (SDL's dummy video and audio drivers) with a
generated configuration. Its [autoexec] mounts a fresh temporary directory
as drive C:, runs RUN.BAT there and leaves DOSBox. RUN.BAT runs ZELTRA.COM
with its output redirected and writes the errorlevel to RC.TXT through an
IF ERRORLEVEL chain. The case then compares, byte for byte, the report, the
port list TALVIREN.CFG as the run leaves it, and the exit code.

The helpers (BREAKIN.COM, VECTORS.COM, MEMHOG.COM, REGDUMP.COM) are in DIR. Before and after the run
VECTORS.COM records the int 23h and int 24h vectors: ZELTRA.COM points them
at its own handlers, and DOS must put them back when it ends, whatever way.

Usage: dosbox_run.py --com ZELTRA.COM --helpers DIR --case NAME
       dosbox_run.py --com ZELTRA.COM --helpers DIR --case NAME --sim zeltra-sim --machine TOML
         (the same case on the simulated PC must give the same bytes)
       dosbox_run.py --helpers DIR --registers --machine TOML
         (DOSBox's registers as REGDUMP.COM reads them are what TOML says)
       dosbox_run.py ... --keep DIR  (keeps drives C: and D: of the DOSBox run)
       dosbox_run.py --list-cases
Exit status 0 pass, 1 fail, 77 skipped (no dosbox, outside CI).
"""

import argparse
import difflib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import tomllib

# A backstop for a DOSBox that hangs, never a measure of speed: a run takes
# about a second of emulated time, which DOSBox spends at about the pace of
# the host's clock, and a loaded host only makes it slower.
DOSBOX_TIMEOUT_SECONDS = 120
SKIP = 77

# --------------------------------------------------------------------------
# The PC that DOSBox emulates, pinned to its defaults where a default could
# depend on the host. From DOSBox's documentation (its README and the
# comments of its configuration file):
#   - serial1=dummy and serial2=dummy, serial3 and serial4 disabled: COM1 at
#     3F8h on IRQ 4 and COM2 at 2F8h on IRQ 3 have a UART, with nothing
#     attached to the connector; 3E8h and 2E8h have nothing.
#   - joysticktype=auto emulates a joystick only when the host has one; a
#     test machine has none, and "none" says so without asking the host.
#   - cycles=auto runs real-mode code at 3000 instructions per emulated
#     millisecond, but switches to as many as the host can run once a
#     program enters protected mode; core=auto switches from the normal core
#     to the dynamic one then. Both are pinned to their real-mode choice, so
#     how many instructions fit into a timed wait never depends on the host.
# Nothing else differs from a fresh DOSBox. Drive D: is a CD-ROM drive on a
# directory: a drive where no file can be created.
DOSBOX_CONFIG = """\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=fixed 3000
[joystick]
joysticktype=none
[serial]
serial1=dummy
serial2=dummy
serial3=disabled
serial4=disabled
[autoexec]
mount c "{drive}"
mount d "{cdrom}" -t cdrom
c:
CALL RUN.BAT
exit
"""

# --------------------------------------------------------------------------
# The expected reports, as UTF-8 text; the program writes them in code page
# 866 with CR LF line ends. How DOSBox's devices answer, as REGDUMP.COM reads
# them (the test dosbox_registers_match_description holds them against
# dosbox-default.toml) and as the report shows it:
#
#   - The UARTs at 3F8h and 2F8h are 16550A parts: after FCR = 01h the IIR
#     reads C1h, both FIFO bits set, so the FIFO column says "есть".
#   - DOSBox's BIOS leaves both at 9600 baud, 8N1 (divisor 12, LCR 03h):
#     the BAUD column shows 9600.
#   - MCR is 00h: OUT2, OUT1, RTS, DTR and LOOP off, and 0 in the etc digit.
#   - The "dummy" serial device drives none of the modem-status inputs: MSR
#     bits 4-7 read 0 (its delta bits read 0Fh once, which the table does
#     not show), so CD, DSR, CTS and RI are off.
#   - Each UART drives its own line when OUT2 is on and it requests an
#     interrupt, and the 8259A's IRR shows the request: IRQ 4 for 3F8h,
#     IRQ 3 for 2F8h. No two present ports share a line, so the shared-IRQ
#     test tries no pair and each IRQ is "used by COMn alone".
#   - The dummy device loops nothing back, not even with the DTR and RTS
#     the test raises: no byte returns at any baud rate and no status input
#     follows an output, so every loopback cell is "нет" and the verdict is
#     that no plug is fitted.
#   - 3E8h and 2E8h read FFh everywhere: no UART, and no line in any table.
#   - The parallel port status register at 379h reads 87h (not FFh), so LPT1
#     is detected; 279h and 3BDh read FFh: LPT2 and LPT3 are absent.
#   - With no joystick emulated, port 201h reads FFh on every try: the game
#     port is absent.

BANNER = [
    "ZELTRA the check.",
    "-- Detected ports, irqs and FIFO ability --",
]
STATUS_HEADER = "Port Base IRQ FIFO   BAUD OUT2 OUT1 RTS DTR CD  DSR CTS RI LOOP etc"
LOOPBACK_HEADINGS = [
    "-- Check ports by loopback--",
    "COM  RXD-TXD CTS-RTS DTR-DSR DTR-CD DTR-RI",
]
NO_PLUG = "  нет     нет     нет    нет    нет   Заглушка отсутствует"
LPT_AND_GAME_PORT = [
    "-- LPT --",
    "LPT1 обнаружен",
    "LPT2 отсутствует",
    "LPT3 отсутствует",
    "Game port отсутствует",
]


def status_row(name, base, irq):
    """A row for one of DOSBox's UARTs: FIFO, 9600 baud, every line off."""
    return f"{name} {base}  {irq} есть   9600 off  off  off off off off off off off 0"


# The default list 3F8h, 2F8h, 3E8h, 2E8h: COM1 and COM2 answer.
DEFAULT_REPORT = (
    BANNER
    + [STATUS_HEADER, status_row("COM1", "03F8", "04"), status_row("COM2", "02F8", "03")]
    + ["-- Check shared IRQ --", "IRQ4 использует только COM1", "IRQ3 использует только COM2"]
    + LOOPBACK_HEADINGS
    + ["COM1 " + NO_PLUG, "COM2 " + NO_PLUG]
    + LPT_AND_GAME_PORT
)

# The list 2F8h, 3E8h, 3F8h: entry n is COMn whatever its address, so 2F8h
# is COM1 and 3F8h is COM3; COM2 (3E8h) has no UART and gets no line.
OWN_LIST_REPORT = (
    BANNER
    + [STATUS_HEADER, status_row("COM1", "02F8", "03"), status_row("COM3", "03F8", "04")]
    + ["-- Check shared IRQ --", "IRQ3 использует только COM1", "IRQ4 использует только COM3"]
    + LOOPBACK_HEADINGS
    + ["COM1 " + NO_PLUG, "COM3 " + NO_PLUG]
    + LPT_AND_GAME_PORT
)

# Bases that reach the system board's ports (20h, the master interrupt
# controller; 91h, whose MCR offset is the A20 gate at 92h) or the PCI
# configuration ports (CF8h) are never probed: they keep their places in the
# list and read as no UART, so 2F8h is COM4 and 3F8h is COM5.
RESERVED_BASES_REPORT = (
    BANNER
    + [STATUS_HEADER, status_row("COM4", "02F8", "03"), status_row("COM5", "03F8", "04")]
    + ["-- Check shared IRQ --", "IRQ3 использует только COM4", "IRQ4 использует только COM5"]
    + LOOPBACK_HEADINGS
    + ["COM4 " + NO_PLUG, "COM5 " + NO_PLUG]
    + LPT_AND_GAME_PORT
)

# What the program writes when TALVIREN.CFG is missing or holds nothing: 24 bytes.
DEFAULT_PORT_LIST = b"03F8\r\n02F8\r\n03E8\r\n02E8\r\n"
OWN_PORT_LIST = b"2F8\r\n3E8\r\n3F8\r\n"
# The same list as a Unix editor writes it, and among lines that are not
# addresses: each gives the run of OWN_PORT_LIST, and ZELTRA.COM says nothing
# of the skipped lines (the report is all it writes).
OWN_PORT_LIST_LF = b"2F8\n3E8\n3F8\n"
OWN_PORT_LIST_AMONG_SKIPPED = b"COM1\n 2F8\t\n0x3E8\r3E8\r\n3F8h\n3F8\n"
ONLY_SKIPPED_LINES = b"COM1\r\nCOM2\r\n"
RESERVED_BASES_PORT_LIST = b"20\r\n91\r\nCF8\r\n2F8\r\n3F8\r\n"


def report_bytes(lines):
    if isinstance(lines, bytes):
        return lines
    return "".join(line + "\r\n" for line in lines).encode("cp866")


class Case:
    """One DOSBox run and what it must leave behind."""

    def __init__(self, command, report, port_list_after, exit_code=0, port_list_before=None,
                 breakin=None, report_is_prefix=False, on_cdrom=False, setup=(), then=()):
        self.setup = setup  # RUN.BAT lines before the run
        self.on_cdrom = on_cdrom  # run in D:, where TALVIREN.CFG cannot be written
        self.command = command  # the line in RUN.BAT that runs ZELTRA.COM
        # Expected OUT.TXT: lines, or bytes as they stand; None: output went to a device.
        self.report = report
        self.port_list_before = port_list_before  # TALVIREN.CFG before the run; None: none
        self.port_list_after = port_list_after  # TALVIREN.CFG after the run; None: none
        self.exit_code = exit_code
        self.breakin = breakin  # BREAKIN.COM's arguments (when to break), or None
        self.report_is_prefix = report_is_prefix  # OUT.TXT is the report cut short
        self.then = then  # RUN.BAT lines after the exit code is taken


class BreakAtEveryCall:
    """A console break at each handle call of a run in turn (BREAKIN.COM F n,
    n = 1, 2, ... until a run ends before the break comes). After each, the
    port list is as it was found or holds the whole default list, never part
    of it, and the next run, unbroken, gives the whole default report."""

    def __init__(self, port_list_before):
        self.port_list_before = port_list_before

    # A run makes about a dozen handle calls; more than this is a fault.
    MOST_CALLS = 60


# With the output in a file, the report writer passes on its 512-byte buffer
# when it is full, when the port-list step begins (the banner, 64 bytes) and
# at the end. So the first write to handle 1 is the banner, before any
# hardware is touched, and the second comes once 512 bytes of the report are
# buffered: while the report proper is written, after every UART has been
# put back.
BUFFER_SIZE = 512

# The test's own DOS programs, built from the .S files beside this script.
HELPERS = ("BREAKIN.COM", "VECTORS.COM", "MEMHOG.COM", "REGDUMP.COM")

CASES = {
    # No port list: the defaults are used and written.
    "default_ports": Case("ZELTRA.COM > OUT.TXT", DEFAULT_REPORT, DEFAULT_PORT_LIST),
    # A port list of our own is read and left as it was.
    "own_port_list": Case("ZELTRA.COM > OUT.TXT", OWN_LIST_REPORT, OWN_PORT_LIST,
                          port_list_before=OWN_PORT_LIST),
    # LF line ends, and lines that are not addresses, give the same run.
    "lf_port_list": Case("ZELTRA.COM > OUT.TXT", OWN_LIST_REPORT, OWN_PORT_LIST_LF,
                         port_list_before=OWN_PORT_LIST_LF),
    "skipped_lines_port_list": Case("ZELTRA.COM > OUT.TXT", OWN_LIST_REPORT,
                                    OWN_PORT_LIST_AMONG_SKIPPED,
                                    port_list_before=OWN_PORT_LIST_AMONG_SKIPPED),
    # Only lines that are not addresses: the defaults, and the file is kept.
    "only_skipped_lines": Case("ZELTRA.COM > OUT.TXT", DEFAULT_REPORT, ONLY_SKIPPED_LINES,
                               port_list_before=ONLY_SKIPPED_LINES),
    # Bases in the board's and the PCI configuration ports are skipped untouched.
    "reserved_bases": Case("ZELTRA.COM > OUT.TXT", RESERVED_BASES_REPORT,
                           RESERVED_BASES_PORT_LIST, port_list_before=RESERVED_BASES_PORT_LIST),
    # An empty port list yields no address: it is written anew.
    "empty_port_list": Case("ZELTRA.COM > OUT.TXT", DEFAULT_REPORT, DEFAULT_PORT_LIST,
                            port_list_before=b""),
    # Standard output on a character device (NUL): every write goes to DOS
    # at once, unbuffered; the run still ends normally.
    "output_to_device": Case("ZELTRA.COM > NUL", None, DEFAULT_PORT_LIST),
    # On a character device each text goes to DOS by itself: the banner is
    # four writes (two texts, two line ends), so a break at the third write
    # ends the run before the port list is read. Buffered output would make
    # only two writes before the end of the run.
    "device_output_unbuffered": Case("ZELTRA.COM > NUL", None, None, exit_code=255,
                                     breakin="3"),
    # A console break during the banner's write: the run ends at the next
    # operation, the port-list read, with 255; the banner is all there is and
    # no port list is written.
    "break_before_port_list": Case("ZELTRA.COM > OUT.TXT", BANNER, None, exit_code=255,
                                   breakin="1"),
    # A console break during the report: what was written so far is flushed
    # and the run ends with 255, after the port list was written.
    "break_during_report": Case("ZELTRA.COM > OUT.TXT", DEFAULT_REPORT, DEFAULT_PORT_LIST,
                                exit_code=255, breakin="2", report_is_prefix=True),
    # A break at every handle call in turn, with no port list and with an
    # empty one: the default list is written whole or not at all.
    "break_at_every_call_no_port_list": BreakAtEveryCall(None),
    "break_at_every_call_empty_port_list": BreakAtEveryCall(b""),
    # A break found half-way through a write to a character device (BREAKIN.COM
    # R n): DOS has put out part of the bytes, and would make the whole call
    # again if int 23h returned. The run ends inside int 23h instead, so every
    # byte reaches the device once: the report ends with the part put out.
    # The writes are the banner's two texts and line ends, then the status
    # table's header.
    "break_mid_write_banner": Case("ZELTRA.COM > OUT.TXT", b"ZELTRA t", None, exit_code=255,
                                   breakin="R 1"),
    "break_mid_write_line_end": Case("ZELTRA.COM > OUT.TXT", b"ZELTRA the check.\r", None,
                                     exit_code=255, breakin="R 2"),
    "break_mid_write_report": Case("ZELTRA.COM > OUT.TXT",
                                   report_bytes(BANNER) + STATUS_HEADER[:len(STATUS_HEADER) // 2]
                                   .encode("cp866"),
                                   DEFAULT_PORT_LIST, exit_code=255, breakin="R 5"),
    # The current drive is read-only (a CD-ROM): TALVIREN.CFG cannot be
    # created, which is not reported; the defaults are used and the report is
    # written in full.
    "read_only_drive": Case("ZELTRA.COM > C:\\OUT.TXT", DEFAULT_REPORT, None, on_cdrom=True),
    # Less than 64 KB for the program (MEMHOG.COM keeps the rest): the stack
    # starts at the end of the program's memory block, not at FFFEh.
    "small_memory": Case("ZELTRA.COM > OUT.TXT", DEFAULT_REPORT, DEFAULT_PORT_LIST,
                         setup=("C:\\MEMHOG.COM 24",)),
    # Too little memory for code, data and stack: refused, exit code 1.
    "too_little_memory": Case("ZELTRA.COM > OUT.TXT",
                              ["ZELTRA needs more free memory: unload resident programs."], None,
                              exit_code=1, setup=("C:\\MEMHOG.COM 16",)),
    # Under a DOS older than 3.1 (DOSBox's VER SET makes it report 2.11 or
    # 3.0) the program says why it cannot run, touches nothing and exits with
    # 1: before 3.1 DOS does not offer the critical-error answer "fail" and
    # takes it for "abort", which would end the program without its report.
    "old_dos": Case("ZELTRA.COM > OUT.TXT", ["ZELTRA needs DOS 3.1 or later."], None,
                    exit_code=1, setup=("VER SET 2 11",)),
    "dos_3_0": Case("ZELTRA.COM > OUT.TXT", ["ZELTRA needs DOS 3.1 or later."], None,
                    exit_code=1, setup=("VER SET 3 0",)),
    "dos_3_10": Case("ZELTRA.COM > OUT.TXT", DEFAULT_REPORT, DEFAULT_PORT_LIST,
                     setup=("VER SET 3 10",)),
}


def run_batch(case):
    """RUN.BAT: the vectors, the command, its exit code into RC.TXT, the vectors.

    IF ERRORLEVEL n is true for every code of n or more, so the chain asks
    from 255 down and jumps to the first match. (A redirection on an IF line
    is opened before the IF is decided, so each match has a line of its own.)
    """
    lines = ["@ECHO OFF", *case.setup]
    if case.breakin is not None:
        lines.append(f"C:\\BREAKIN.COM {case.breakin}")
    lines.append("C:\\VECTORS.COM > C:\\BEFORE.TXT")
    if case.on_cdrom:
        lines.append("D:")
    lines.append(case.command)
    lines += [f"IF ERRORLEVEL {code} GOTO CODE{code}" for code in range(255, 0, -1)]
    lines += ["ECHO 0 >C:\\RC.TXT", "GOTO END"]
    for code in range(255, 0, -1):
        lines += [f":CODE{code}", f"ECHO {code} >C:\\RC.TXT", "GOTO END"]
    lines += [":END", *case.then, "C:\\VECTORS.COM > C:\\AFTER.TXT"]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def run_dosbox(dosbox, drive, workdir):
    config = workdir / "dosbox.conf"
    config.write_text(DOSBOX_CONFIG.format(drive=drive, cdrom=workdir / "d"))
    home = workdir / "home"  # DOSBox keeps its own settings file there
    home.mkdir()
    env = dict(os.environ, HOME=str(home), SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    log = workdir / "dosbox.log"
    with open(log, "wb") as out:
        subprocess.run(
            [dosbox, "-conf", str(config)],
            stdin=subprocess.DEVNULL,
            stdout=out,
            stderr=subprocess.STDOUT,
            env=env,
            timeout=DOSBOX_TIMEOUT_SECONDS,
            check=False,
        )
    return log


def show_difference(what, expected, actual):
    print(f"FAIL: {what} differs")
    expected_lines = expected.decode("cp866").splitlines(keepends=True)
    actual_lines = actual.decode("cp866").splitlines(keepends=True)
    for line in difflib.unified_diff(
        [repr(line) + "\n" for line in expected_lines],
        [repr(line) + "\n" for line in actual_lines],
        "expected",
        "actual",
    ):
        sys.stdout.write(line)


def find_dosbox():
    dosbox = shutil.which("dosbox")
    if dosbox is None:
        message = "dosbox is not installed (apt-get install dosbox)"
        if os.environ.get("CI"):
            print("FAIL: " + message)
            sys.exit(1)
        print("SKIP: " + message)
        sys.exit(SKIP)
    return dosbox


def check_report(case, actual):
    """Compares OUT.TXT with the case's report, or with its start."""
    expected = report_bytes(case.report)
    if not case.report_is_prefix:
        if actual == expected:
            return True
        show_difference("report OUT.TXT", expected, actual)
        return False
    flushed_before_break = len(report_bytes(BANNER)) + BUFFER_SIZE
    if expected.startswith(actual) and flushed_before_break < len(actual) < len(expected):
        return True
    print(f"FAIL: OUT.TXT ({len(actual)} bytes) is not the report cut short after "
          f"more than {flushed_before_break} bytes")
    show_difference("report OUT.TXT", expected, actual)
    return False


class Outcome:
    """What a run left: exit code, standard output, TALVIREN.CFG (None: none),
    and the files of drive C: that RUN.BAT's lines after the run made."""

    def __init__(self, exit_code, report, port_list, files=None):
        self.exit_code = exit_code
        self.report = report
        self.port_list = port_list
        self.files = files or {}


# Files the lines after a run may leave on drive C:.
AFTER_RUN_FILES = ("AFTER.CFG", "NEXT.TXT")


def read_if_there(path):
    return path.read_bytes() if path.exists() else None


def run_under_dosbox(com, helpers, case, keep):
    """Runs the case in DOSBox; None (with the reason printed) when it broke."""
    dosbox = find_dosbox()
    with tempfile.TemporaryDirectory(prefix="zeltra-dosbox-") as temp:
        workdir = pathlib.Path(temp)
        drive = workdir / "c"
        drive.mkdir()
        cdrom = workdir / "d"
        cdrom.mkdir()
        run_in = cdrom if case.on_cdrom else drive
        shutil.copyfile(com, run_in / "ZELTRA.COM")
        for helper in HELPERS:
            shutil.copyfile(pathlib.Path(helpers) / helper, drive / helper)
        (drive / "RUN.BAT").write_bytes(run_batch(case))
        if case.port_list_before is not None:
            (run_in / "TALVIREN.CFG").write_bytes(case.port_list_before)

        try:
            log = run_dosbox(dosbox, drive, workdir)
        except subprocess.TimeoutExpired:
            print(f"FAIL: DOSBox did not finish within {DOSBOX_TIMEOUT_SECONDS} s")
            return None
        if keep:
            shutil.copytree(workdir, keep, dirs_exist_ok=True)
        rc_file = drive / "RC.TXT"
        if not rc_file.exists():
            print("FAIL: RUN.BAT wrote no RC.TXT; DOSBox said:")
            print(log.read_text(errors="replace"))
            return None
        before = read_if_there(drive / "BEFORE.TXT")
        after = read_if_there(drive / "AFTER.TXT")
        if not before or before != after:
            print(f"FAIL: int 23h and 24h vectors before the run {before!r}, after it {after!r}")
            return None
        return Outcome(int(rc_file.read_text().strip()),
                       read_if_there(drive / "OUT.TXT") or b"",
                       read_if_there(run_in / "TALVIREN.CFG"),
                       {name: read_if_there(drive / name) for name in AFTER_RUN_FILES})


def check_port_list(what, expected, actual):
    if expected is None:
        if actual is None:
            return True
        print(f"FAIL: {what} was written")
        return False
    if actual == expected:
        return True
    show_difference(what, expected, actual or b"")
    return False


def run_break_at_every_call(com, helpers, name, keep):
    """BREAKIN.COM F n for n = 1, 2, ... until the run ends unbroken."""
    sweep = CASES[name]
    full_report = report_bytes(DEFAULT_REPORT)
    for n in range(1, sweep.MOST_CALLS + 1):
        case = Case("ZELTRA.COM > OUT.TXT", DEFAULT_REPORT, DEFAULT_PORT_LIST,
                    port_list_before=sweep.port_list_before, breakin=f"F {n}",
                    then=("IF EXIST TALVIREN.CFG COPY TALVIREN.CFG AFTER.CFG > NUL",
                          "ZELTRA.COM > NEXT.TXT"))
        outcome = run_under_dosbox(com, helpers, case, keep)
        if outcome is None:
            return 1
        ok = True
        left = outcome.files["AFTER.CFG"]
        if left not in (sweep.port_list_before, DEFAULT_PORT_LIST):
            print(f"FAIL: break at handle call {n} left TALVIREN.CFG {left!r}")
            ok = False
        if not full_report.startswith(outcome.report):
            show_difference(f"report after a break at handle call {n}", full_report,
                            outcome.report)
            ok = False
        if outcome.files["NEXT.TXT"] != full_report:
            show_difference(f"the next run's report after a break at handle call {n}",
                            full_report, outcome.files["NEXT.TXT"] or b"")
            ok = False
        ok = check_port_list("TALVIREN.CFG after the next run", DEFAULT_PORT_LIST,
                             outcome.port_list) and ok
        if outcome.exit_code not in (0, 255):
            print(f"FAIL: exit code {outcome.exit_code} with a break at handle call {n}")
            ok = False
        if not ok:
            return 1
        if outcome.exit_code == 0:
            if outcome.report != full_report or n < 5:
                print(f"FAIL: the run ended unbroken at call {n} with a report of "
                      f"{len(outcome.report)} bytes")
                return 1
            print(f"PASS: {name}, a break at each of the run's {n - 1} handle calls")
            return 0
    print(f"FAIL: still broken at handle call {sweep.MOST_CALLS}")
    return 1


def run_case(com, helpers, name, keep):
    case = CASES[name]
    if isinstance(case, BreakAtEveryCall):
        return run_break_at_every_call(com, helpers, name, keep)
    outcome = run_under_dosbox(com, helpers, case, keep)
    if outcome is None:
        return 1
    ok = True
    if outcome.exit_code != case.exit_code:
        print(f"FAIL: exit code {outcome.exit_code}, expected {case.exit_code}")
        ok = False
    if case.report is not None:
        ok = check_report(case, outcome.report) and ok
    ok = check_port_list("TALVIREN.CFG", case.port_list_after, outcome.port_list) and ok
    if ok:
        print(f"PASS: {name}")
    return 0 if ok else 1


def run_on_sim(sim, machine, case):
    """Runs zeltra-sim on the machine description with the case's port list."""
    with tempfile.TemporaryDirectory(prefix="zeltra-sim-") as temp:
        directory = pathlib.Path(temp)
        if case.port_list_before is not None:
            (directory / "TALVIREN.CFG").write_bytes(case.port_list_before)
        result = subprocess.run(
            [sim, "--machine", str(pathlib.Path(machine).resolve()), "--dir", str(directory),
             "--encoding", "cp866"],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=DOSBOX_TIMEOUT_SECONDS,
            check=False)
        if result.returncode == 2:
            print("FAIL: zeltra-sim refused the run: " + result.stderr.decode(errors="replace"))
            return None
        return Outcome(result.returncode, result.stdout,
                       read_if_there(directory / "TALVIREN.CFG"))


def compare_with_sim(com, helpers, sim, machine, name):
    """One core, two platforms, one answer: DOSBox and the simulated PC."""
    case = CASES[name]
    dos = run_under_dosbox(com, helpers, case, None)
    simulated = run_on_sim(sim, machine, case)
    if dos is None or simulated is None:
        return 1
    ok = True
    if dos.exit_code != simulated.exit_code:
        print(f"FAIL: exit code {dos.exit_code} under DOSBox, {simulated.exit_code} simulated")
        ok = False
    if dos.report != simulated.report:
        show_difference("report (expected: DOSBox, actual: simulated)", dos.report,
                        simulated.report)
        ok = False
    if dos.port_list != simulated.port_list:
        show_difference("TALVIREN.CFG (expected: DOSBox, actual: simulated)",
                        dos.port_list or b"", simulated.port_list or b"")
        ok = False
    if ok:
        print(f"PASS: {name}, the same under DOSBox and on the simulated PC")
    return 0 if ok else 1


# The state of a UART with IER 0 and nothing to send or receive, from the
# 8250/16550A data sheets: no interrupt pending (IIR 01h), the transmitter
# holding and shift registers empty (LSR 60h).
IIR_NO_INTERRUPT = 0x01
LSR_IDLE = 0x60
# IIR bits 7-6 with FCR bit 0 set: none on an 8250 or 16450, bit 7 alone on
# the 16550 whose FIFOs do not work, both on a 16550A.
IIR_FIFO_BITS = {"8250": 0x00, "16450": 0x00, "16550": 0x80, "16550A": 0xC0}
# What MACHINE-FORMAT.md gives for keys left out.
UART_REGISTER_DEFAULTS = {"divisor": 12, "lcr": 0x03, "ier": 0x00, "mcr": 0x00, "fcr": 0x00,
                          "scr": 0x00}


def expected_registers(description):
    """REGDUMP.COM's reads, in its script's order, as the description has them.

    Each entry is (port, value, mask, what); a value of None is not checked.
    """
    floating = description.get("bus", {}).get("floating", 0xFF)
    uarts = {uart["base"]: uart for uart in description.get("uart", [])}
    expected = []
    for base in (0x3F8, 0x2F8, 0x3E8, 0x2E8):
        uart = uarts.get(base)
        name = f"UART at {base:03X}h"
        if uart is None:
            reads = [1, 2, 3, 4, 5, 6, 6, 7, 0, 1, 2]
            expected += [(base + r, floating, 0xFF, f"{name}: nothing answers") for r in reads]
            continue
        registers = dict(UART_REGISTER_DEFAULTS, **uart.get("registers", {}))
        if registers["ier"] != 0:
            raise SystemExit(f"{name}: an IER other than 0 is not checked here")
        model = uart.get("model", "16550A")
        fifo_now = IIR_FIFO_BITS[model] if registers["fcr"] & 0x01 else 0x00
        inputs = uart.get("external_inputs", 0x00)
        expected += [
            (base + 1, registers["ier"], 0xFF, f"{name}: IER"),
            (base + 2, IIR_NO_INTERRUPT | fifo_now, 0xFF, f"{name}: IIR"),
            (base + 3, registers["lcr"], 0xFF, f"{name}: LCR"),
            (base + 4, registers["mcr"], 0xFF, f"{name}: MCR"),
            (base + 5, LSR_IDLE, 0xFF, f"{name}: LSR"),
            (base + 6, inputs, 0xF0, f"{name}: MSR lines (external_inputs)"),
            (base + 6, inputs, 0xFF, f"{name}: MSR once the deltas are read"),
            (base + 7, registers["scr"], 0xFF, f"{name}: scratch"),
            (base + 0, registers["divisor"] & 0xFF, 0xFF, f"{name}: divisor low byte"),
            (base + 1, registers["divisor"] >> 8, 0xFF, f"{name}: divisor high byte"),
            (base + 2, IIR_NO_INTERRUPT | IIR_FIFO_BITS[model], 0xFF,
             f"{name}: IIR with FIFOs on ({model})"),
        ]
    pic = description.get("pic", {})
    expected += [
        (0x21, pic.get("master_mask", 0xB8), 0xFF, "master 8259A mask"),
        (0xA1, pic.get("slave_mask", 0x9D), 0xFF, "slave 8259A mask"),
        (0x61, description.get("timer", {}).get("system_control", 0x00), 0x0F,
         "port 61h, bits 0-3"),
    ]
    parallel = {lpt["base"]: lpt for lpt in description.get("parallel", [])}
    for name, base in (("LPT1", 0x378), ("LPT2", 0x278), ("LPT3", 0x3BC)):
        lpt = parallel.get(base)
        if lpt is None:
            status = floating
        else:
            status = lpt.get("status", 0xDF if lpt.get("printer", False) else 0x7F)
        expected.append((base + 1, status, 0xFF, f"{name} status"))
    game = None if "game_port" in description else floating
    expected += [(0x201, game, 0xFF, "game port"), (0x201, game, 0xFF, "game port after a write")]
    return expected


def check_registers(helpers, machine):
    """DOSBox's registers, read by REGDUMP.COM, against the description."""
    with open(machine, "rb") as file:
        expected = expected_registers(tomllib.load(file))
    dosbox = find_dosbox()
    with tempfile.TemporaryDirectory(prefix="zeltra-dosbox-") as temp:
        workdir = pathlib.Path(temp)
        drive = workdir / "c"
        drive.mkdir()
        (workdir / "d").mkdir()
        shutil.copyfile(pathlib.Path(helpers) / "REGDUMP.COM", drive / "REGDUMP.COM")
        (drive / "RUN.BAT").write_bytes(b"@ECHO OFF\r\nREGDUMP.COM > REGS.TXT\r\n")
        try:
            run_dosbox(dosbox, drive, workdir)
        except subprocess.TimeoutExpired:
            print(f"FAIL: DOSBox did not finish within {DOSBOX_TIMEOUT_SECONDS} s")
            return 1
        dump = read_if_there(drive / "REGS.TXT") or b""
    reads = [tuple(int(field, 16) for field in line.split()) for line in dump.decode().splitlines()]
    if len(reads) != len(expected):
        print(f"FAIL: REGDUMP.COM made {len(reads)} reads, the check expects {len(expected)}")
        return 1
    ok = True
    for (port, value), (want_port, want, mask, what) in zip(reads, expected):
        if port != want_port:
            print(f"FAIL: read of {port:04X}h where the check expects {want_port:04X}h ({what})")
            return 1
        if want is not None and value & mask != want & mask:
            print(f"FAIL: {what}: port {port:04X}h reads {value:02X}h under DOSBox, "
                  f"the description says {want:02X}h (mask {mask:02X}h)")
            ok = False
    if ok:
        print(f"PASS: {len(reads)} register reads under DOSBox match {machine}")
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    if sys.argv[1:] == ["--list-cases"]:  # for CMake: one test per case
        print(";".join(CASES))
        return 0
    parser.add_argument("--com", help="the ZELTRA.COM to run")
    parser.add_argument("--case", choices=sorted(CASES))
    parser.add_argument("--registers", action="store_true",
                        help="check DOSBox's registers against --machine")
    parser.add_argument("--helpers", required=True, help="where the helper programs are")
    parser.add_argument("--keep", help="copy the C: drive here after the run")
    parser.add_argument("--sim", help="zeltra-sim: compare its report with DOSBox's")
    parser.add_argument("--machine", help="the machine description for --sim")
    args = parser.parse_args()
    if args.registers:
        return check_registers(args.helpers, args.machine)
    if not args.com or not args.case:
        parser.error("--com and --case are needed")
    if args.sim:
        return compare_with_sim(args.com, args.helpers, args.sim, args.machine, args.case)
    return run_case(args.com, args.helpers, args.case, args.keep)


if __name__ == "__main__":
    sys.exit(main())
