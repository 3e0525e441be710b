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

Every emulator run is bounded: a run that does not reach its last stop in
time is killed and fails the test.
"""

import os
import shutil
import signal
import subprocess
import time

from gdb_remote import GdbRemote, RemoteError

LOAD_ADDRESS = 0x10000
SCREEN_ADDRESS = 0xB8000
SCREEN_BYTES = 80 * 25 * 2
RUN_TIMEOUT = 150

# The BIOS keyboard buffer: head and tail offsets (from 40:00) at 41Ah and
# 41Ch, the ring of key words from 41Eh. A buffer set to head 1Eh, tail 20h
# holds one key.
BUFFER_HEAD = 0x41A
KEYS = {
    # scan code, character
    "home": 0x4700, "up": 0x4800, "pgup": 0x4900, "end": 0x4F00,
    "down": 0x5000, "pgdn": 0x5100, "ctrl-c": 0x2E03,
}


class EmulatorMissing(Exception):
    pass


def one_key_buffer(key):
    """Bytes for 41Ah-41Fh: the buffer holding just this key."""
    word = KEYS[key]
    return bytes([0x1E, 0x00, 0x20, 0x00, word & 0xFF, word >> 8])


class Stops:
    """What a run saw: the screen at every stop of the key wait, and how long
    the first one took from the emulator's start."""

    def __init__(self):
        self.screens = []
        self.first_stop_seconds = None


class Injection:
    """At the program's `address`, write `data` to physical `memory`."""

    def __init__(self, address, memory, data):
        self.address, self.memory, self.data = address, memory, data


def ctrl_c_at(address):
    return Injection(address, BUFFER_HEAD, one_key_buffer("ctrl-c"))


def qemu_run(image, medium, echo_port, wait_address, keys, injection, folder):
    qemu = shutil.which("qemu-system-i386")
    if not qemu:
        raise EmulatorMissing("qemu-system-i386")
    socket_path = folder / "gdb.sock"
    drive = "if=floppy" if medium == "floppy" else "if=ide,index=0,media=disk"
    command = [
        qemu, "-nodefaults", "-no-user-config", "-machine", "pc", "-accel", "tcg", "-m", "16",
        "-vga", "std", "-display", "none", "-no-reboot",
        "-drive", f"file={image},format=raw,{drive}",
        "-boot", "a" if medium == "floppy" else "c",
        "-chardev", f"socket,id=gdb,path={socket_path},server=on,wait=off", "-gdb", "chardev:gdb",
        "-S",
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
    remote = None
    try:
        remote = GdbRemote(str(socket_path), RUN_TIMEOUT)
        remote.command("?")
        remote.set_breakpoint(LOAD_ADDRESS + wait_address)
        if injection is not None:
            remote.set_breakpoint(LOAD_ADDRESS + injection.address)
            remote.run_to_stop()
            remote.write(injection.memory, injection.data)
        remote.run_to_stop()
        stops.first_stop_seconds = time.monotonic() - started
        stops.screens.append(remote.read(SCREEN_ADDRESS, SCREEN_BYTES))
        for key in keys:
            remote.write(BUFFER_HEAD, one_key_buffer(key))
            remote.run_to_stop()
            stops.screens.append(remote.read(SCREEN_ADDRESS, SCREEN_BYTES))
    except RemoteError as error:
        raise RuntimeError(f"QEMU: {error} (log in {folder / 'qemu.log'})") from None
    finally:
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


def bochs_run(image, medium, echo_port, wait_address, keys, injection, folder):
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

    def put(memory, data):
        return [f"setpmem {memory + k:#x} 1 {byte:#x}" for k, byte in enumerate(data)]

    def put_key(key):
        return put(BUFFER_HEAD, one_key_buffer(key))

    commands = [f"lb {LOAD_ADDRESS + wait_address:#x}"]
    if injection is not None:
        commands += [f"lb {LOAD_ADDRESS + injection.address:#x}", "c"]
        commands += put(injection.memory, injection.data)
    commands.append("c")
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
    return stops


EMULATORS = {
    "qemu": (qemu_run, "udp", "qemu-seabios.toml"),
    "bochs": (bochs_run, "tcp", "bochs.toml"),
}
