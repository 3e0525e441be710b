"""The two emulated BIOS PCs of the boot tests, each booting zeltra.img as a
floppy or as a hard disk, with COM1 on the echo server and COM2 to COM4
unconnected.

Both are driven the same way: run until the program reaches a breakpoint
(a linear address, 10000h plus the symbol's offset in ZELTRA.BIN), read the
text screen at B8000h, put a key into the BIOS keyboard buffer, run on.
QEMU's gdbstub answers on a Unix socket (gdb_remote.py); Bochs' debugger
runs from a command file, so there the whole sequence is written out
beforehand. Keys go into the buffer while the PC stands still, so each
arrives at a fixed point of the run whatever the host's load: the viewer's
keys where it waits for one, and the break key, Ctrl-C, where a case says.
A case may change memory at one breakpoint before the first stop.

A case may instead press Ctrl-Break on the keyboard at a breakpoint, so that
the key goes the whole way a real one does: keyboard controller, IRQ 1, the
BIOS's keyboard handler, its break flag at 40:71. In QEMU the key is
pressed on its PS/2 keyboard through QMP (qmp_client.py); QEMU drops key
presses while the PC is stopped, so the PC is held at the breakpoint in a
jump to itself until the BIOS has seen the whole key. Bochs' debugger cannot
press a key, so there the PC types it through the keyboard controller with
a few instructions put into free memory (break_key.S). Either way the
program goes on from the breakpoint with the break waiting, as if the key
had come in just before.

Every emulator run is bounded: a run that does not reach its last stop in
time is killed and fails the test.
"""

import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time

from gdb_remote import GdbRemote, RemoteError
from qmp_client import Qmp, QmpError

LOAD_ADDRESS = 0x10000
SCREEN_ADDRESS = 0xB8000
SCREEN_BYTES = 80 * 25 * 2
RUN_TIMEOUT = 150

# The BIOS keyboard buffer: head and tail offsets (from 40:00) at 41Ah and
# 41Ch, the ring of key words from 41Eh. A buffer set to head 1Eh, tail 20h
# holds one key.
BUFFER_HEAD = 0x41A
# The BIOS's keyboard state: bit 2 of 40:17 while Ctrl is down, bit 7 of
# 40:71 once Ctrl-Break was pressed.
SHIFT_FLAGS, CTRL_DOWN = 0x417, 0x04
BREAK_FLAG, BREAK_SEEN = 0x471, 0x80
INTERRUPTS_ON = 0x200  # EFLAGS.IF
JUMP_TO_ITSELF = b"\xeb\xfe"
KEY_HOLD_MS = 20
PARKED = 2  # break_key.S's `parked` loop, from its start
KEYS = {
    # scan code, character
    "home": 0x4700, "up": 0x4800, "pgup": 0x4900, "end": 0x4F00,
    "down": 0x5000, "pgdn": 0x5100, "ctrl-c": 0x2E03,
}


SKIP = 77


class EmulatorMissing(Exception):
    pass


def run_test(name, keep, work):
    """Runs work(folder), which returns a list of failures, in `keep` or in a
    fresh temporary folder, prints the failures and returns the exit status:
    0 pass, 1 fail, SKIP without an emulator (unless ZELTRA_REQUIRE_EMULATORS
    is 1). A failing run's files stay for a look."""
    if keep:
        shutil.rmtree(keep, ignore_errors=True)
        keep.mkdir(parents=True)
        folder = keep.resolve()
    else:
        folder = pathlib.Path(tempfile.mkdtemp(prefix=f"zeltra-{name}-"))
    try:
        failures = work(folder)
    except EmulatorMissing as missing:
        print(f"{name}: skipped, {missing} is not installed")
        return 1 if os.environ.get("ZELTRA_REQUIRE_EMULATORS") == "1" else SKIP
    except RuntimeError as error:
        failures = [str(error)]
    for failure in failures:
        print(f"FAIL: {failure}")
    if not keep:
        if failures:
            print(f"{name}: the run's files are kept in {folder}")
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


def one_key_buffer(key):
    """Bytes for 41Ah-41Fh: the buffer holding just this key."""
    word = KEYS[key]
    return bytes([0x1E, 0x00, 0x20, 0x00, word & 0xFF, word >> 8])


class Stops:
    """What a run saw: the screen at every stop of the key wait, the memory
    a caller asked for at the first stop, and how long the first stop took
    from the emulator's start."""

    def __init__(self):
        self.screens = []
        self.memory = []
        self.first_stop_seconds = None


class Injection:
    """At the program's `address`, write `data` to physical `memory`."""

    def __init__(self, address, memory, data):
        self.address, self.memory, self.data = address, memory, data


def ctrl_c_at(address):
    return Injection(address, BUFFER_HEAD, one_key_buffer("ctrl-c"))


class CtrlBreak:
    """At the program's `address`, Ctrl-Break pressed on the keyboard.
    `scratch` is an offset in the program's segment with room for `code`
    (break_key.S), which types the key where the emulator cannot press it."""

    def __init__(self, address, scratch, code):
        self.address, self.scratch, self.code = address, scratch, code


def qemu_press_ctrl_break(remote, qmp, address):
    """Presses Ctrl-Break with the PC stopped at `address`: holds it there in
    a jump to itself (its two bytes put back afterwards) while the key goes
    down and up, until the BIOS has seen all of it, the break flag set and
    Ctrl up again."""
    if not remote.flags() & INTERRUPTS_ON:
        raise RuntimeError(f"interrupts are off at {address:#x}: the key would wait there")
    code = remote.read(address, len(JUMP_TO_ITSELF))
    remote.write(address, JUMP_TO_ITSELF)
    remote.clear_breakpoint(address)
    remote.resume()
    qmp.press_keys(["ctrl", "pause"], KEY_HOLD_MS)
    while not (qmp.read_byte(BREAK_FLAG) & BREAK_SEEN and
               not qmp.read_byte(SHIFT_FLAGS) & CTRL_DOWN):
        if time.monotonic() > qmp.deadline:
            raise RuntimeError("the BIOS never saw Ctrl-Break (40:71 bit 7 never set)")
        time.sleep(0.01)
    remote.interrupt()
    remote.write(address, code)


def qemu_run(image, medium, echo_port, wait_address, keys, injection, folder, reads=()):
    qemu = shutil.which("qemu-system-i386")
    if not qemu:
        raise EmulatorMissing("qemu-system-i386")
    socket_path = folder / "gdb.sock"
    monitor_path = folder / "qmp.sock"
    drive = "if=floppy" if medium == "floppy" else "if=ide,index=0,media=disk"
    command = [
        qemu, "-nodefaults", "-no-user-config", "-machine", "pc", "-accel", "tcg", "-m", "16",
        "-vga", "std", "-display", "none", "-no-reboot",
        "-drive", f"file={image},format=raw,{drive}",
        "-boot", "a" if medium == "floppy" else "c",
        "-chardev", f"socket,id=gdb,path={socket_path},server=on,wait=off", "-gdb", "chardev:gdb",
        "-S",
        "-chardev", f"socket,id=qmp,path={monitor_path},server=on,wait=off",
        "-mon", "chardev=qmp,mode=control",
        "-chardev", f"udp,id=com1,host=127.0.0.1,port={echo_port},localaddr=127.0.0.1,localport=0",
        "-device", "isa-serial,index=0,chardev=com1",
        "-chardev", "null,id=com2", "-device", "isa-serial,index=1,chardev=com2",
        "-chardev", "null,id=com3", "-device", "isa-serial,index=2,chardev=com3",
        "-chardev", "null,id=com4", "-device", "isa-serial,index=3,chardev=com4",
        "-chardev", "null,id=lpt1", "-device", "isa-parallel,index=0,chardev=lpt1",
    ]
    log = open(folder / "qemu.log", "wb")
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
    stops = Stops()
    remote = qmp = None
    try:
        remote = GdbRemote(str(socket_path), RUN_TIMEOUT)
        qmp = Qmp(str(monitor_path), remote.deadline)
        remote.command("?")
        remote.set_breakpoint(LOAD_ADDRESS + wait_address)
        if injection is not None:
            remote.set_breakpoint(LOAD_ADDRESS + injection.address)
            remote.run_to_stop()
            if isinstance(injection, CtrlBreak):
                qemu_press_ctrl_break(remote, qmp, LOAD_ADDRESS + injection.address)
            else:
                remote.write(injection.memory, injection.data)
        remote.run_to_stop()
        stops.first_stop_seconds = time.monotonic() - started
        stops.memory = [remote.read(address, length) for address, length in reads]
        stops.screens.append(remote.read(SCREEN_ADDRESS, SCREEN_BYTES))
        for key in keys:
            remote.write(BUFFER_HEAD, one_key_buffer(key))
            remote.run_to_stop()
            stops.screens.append(remote.read(SCREEN_ADDRESS, SCREEN_BYTES))
    except (RemoteError, QmpError) as error:
        raise RuntimeError(f"QEMU: {error} (log in {folder / 'qemu.log'})") from None
    finally:
        if qmp:
            qmp.close()
        if remote:
            remote.kill()
            remote.close()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        log.close()
    return stops


BOCHS_CONFIG = """\
megs: 32
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
{drive}
boot: {boot}
display_library: term
log: {log}
panic: action=fatal
error: action=report
info: action=ignore
clock: sync=none, time0=946684800
com1: enabled=1, mode=socket-client, dev=127.0.0.1:{echo_port}
com2: enabled=1, mode=null
com3: enabled=1, mode=null
com4: enabled=1, mode=null
"""


def bochs_run(image, medium, echo_port, wait_address, keys, injection, folder, reads=()):
    bochs = shutil.which("bochs")
    script = shutil.which("script")
    if not bochs or not script or not os.path.exists("/usr/share/bochs/BIOS-bochs-latest"):
        raise EmulatorMissing("bochs with bochsbios, vgabios and bochs-term, and script(1)")
    if medium == "floppy":
        drive, boot = f"floppya: 1_44={image}, status=inserted", "floppy"
    else:
        # The image's own geometry: 80 cylinders, 2 heads, 18 sectors.
        drive = f"ata0-master: type=disk, path={image}, mode=flat, cylinders=80, heads=2, spt=18"
        boot = "disk"
    config = folder / "bochsrc"
    config.write_text(BOCHS_CONFIG.format(drive=drive, boot=boot, log=folder / "bochs.log",
                                          echo_port=echo_port))
    pages = [folder / f"screen{n}.bin" for n in range(len(keys) + 1)]
    regions = [folder / f"memory{n}.bin" for n in range(len(reads))]

    def put(memory, data):
        return [f"setpmem {memory + k:#x} 1 {byte:#x}" for k, byte in enumerate(data)]

    def put_key(key):
        return put(BUFFER_HEAD, one_key_buffer(key))

    commands = [f"lb {LOAD_ADDRESS + wait_address:#x}"]
    if injection is not None:
        commands += [f"lb {LOAD_ADDRESS + injection.address:#x}", "c"]
    if isinstance(injection, CtrlBreak):
        # Run break_key.S from free memory to its parking loop, then go on
        # where the program stood.
        code = LOAD_ADDRESS + injection.scratch
        commands += put(code, injection.code)
        commands += [f"lb {code + PARKED:#x}", f"set eip = {injection.scratch:#x}", "c",
                     f"set eip = {injection.address:#x}"]
    elif injection is not None:
        commands += put(injection.memory, injection.data)
    commands.append("c")
    for region, (address, length) in zip(regions, reads):
        commands.append(f'writemem "{region}" {address:#x} {length}')
    for n, page in enumerate(pages):
        commands.append(f'writemem "{page}" {SCREEN_ADDRESS:#x} {SCREEN_BYTES}')
        if n < len(keys):
            commands += put_key(keys[n]) + ["c"]
    commands.append("quit")
    (folder / "debugger.rc").write_text("\n".join(commands) + "\n")

    stops = Stops()
    log = open(folder / "terminal.log", "wb")
    started = time.monotonic()
    # Bochs' term display needs a terminal: script(1) lends it one.
    process = subprocess.Popen(
        [script, "-qfec", f"{bochs} -q -f {config} -rc {folder / 'debugger.rc'}", "/dev/null"],
        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        while process.poll() is None:
            if stops.first_stop_seconds is None and pages[0].exists():
                stops.first_stop_seconds = time.monotonic() - started
            if time.monotonic() - started > RUN_TIMEOUT:
                raise RuntimeError(f"Bochs ran past {RUN_TIMEOUT} s (log in {folder})")
            time.sleep(0.02)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        log.close()
    if stops.first_stop_seconds is None and pages[0].exists():
        stops.first_stop_seconds = time.monotonic() - started
    for page in pages:
        if not page.exists() or page.stat().st_size != SCREEN_BYTES:
            raise RuntimeError(f"Bochs stopped before {page.name} (log in {folder})")
        stops.screens.append(page.read_bytes())
    stops.memory = [region.read_bytes() for region in regions]
    return stops


EMULATORS = {
    "qemu": (qemu_run, "udp", "qemu-seabios.toml"),
    "bochs": (bochs_run, "tcp", "bochs.toml"),
}
