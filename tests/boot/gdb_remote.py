"""A client of the GDB remote serial protocol, as far as the boot tests need
it: QEMU's gdbstub stops the emulated PC at a breakpoint, lends its memory
for reading and writing, and lets it run on.

Packets are "$data#checksum", each acknowledged with "+"; QEMU's stop reply
to "c" comes when a breakpoint is reached.
"""

import socket
import time


class RemoteError(Exception):
    pass


def connect(path, deadline):
    """Connects to the Unix socket QEMU makes as it starts, waiting for it."""
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    while True:
        try:
            sock.connect(path)
            return sock
        except (FileNotFoundError, ConnectionRefusedError):
            if time.monotonic() > deadline:
                sock.close()
                raise RemoteError(f"no socket at {path}") from None
            time.sleep(0.05)


class GdbRemote:
    def __init__(self, path, timeout):
        self.deadline = time.monotonic() + timeout
        self.sock = connect(path, self.deadline)
        self.buffer = b""
        self.breakpoints = []
        self.stopped_once = False

    def close(self):
        self.sock.close()

    def _receive_some(self):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise RemoteError("the emulator did not answer in time")
        self.sock.settimeout(left)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            raise RemoteError("the emulator did not answer in time") from None
        if not data:
            raise RemoteError("the emulator closed the connection")
        self.buffer += data

    def _packet(self):
        """The next packet's data; acknowledges it."""
        while True:
            self.buffer = self.buffer.lstrip(b"+")
            start = self.buffer.find(b"$")
            end = self.buffer.find(b"#", start)
            if start >= 0 and end >= 0 and len(self.buffer) >= end + 3:
                data = self.buffer[start + 1:end]
                self.buffer = self.buffer[end + 3:]
                self.sock.sendall(b"+")
                return data.decode("latin-1")
            self._receive_some()

    def _send(self, data):
        checksum = sum(data.encode("latin-1")) % 256
        self.sock.sendall(f"${data}#{checksum:02x}".encode("latin-1"))

    def command(self, data):
        """Sends one packet and returns the reply (console output skipped)."""
        self._send(data)
        while True:
            reply = self._packet()
            if reply.startswith("O") and reply != "OK":
                continue
            return reply

    def set_breakpoint(self, address):
        if self.command(f"Z0,{address:x},1") != "OK":
            raise RemoteError(f"breakpoint at {address:#x} refused")
        self.breakpoints.append(address)

    def _set_all(self, kind):
        for address in self.breakpoints:
            if self.command(f"{kind}0,{address:x},1") != "OK":
                raise RemoteError(f"breakpoint at {address:#x} not changed")

    def run_to_stop(self):
        """Lets the PC run until it stops at a breakpoint. QEMU would stop
        again at once at the breakpoint it stands on, so, as gdb does, the
        breakpoints are lifted for one instruction first."""
        if self.stopped_once:
            self._set_all("z")
            self._send("s")
            self._wait_for_stop()
            self._set_all("Z")
        self._send("c")
        self.stopped_once = True
        self._wait_for_stop()

    def _wait_for_stop(self):
        while True:
            reply = self._packet()
            if reply.startswith("O") and reply != "OK":
                continue
            if not reply.startswith(("T05", "S05")):
                raise RemoteError(f"unexpected stop: {reply}")
            return

    def read(self, address, length):
        data = b""
        while len(data) < length:
            count = min(1024, length - len(data))
            reply = self.command(f"m{address + len(data):x},{count:x}")
            if reply.startswith("E") or len(reply) != 2 * count:
                raise RemoteError(f"cannot read memory at {address + len(data):#x}: {reply}")
            data += bytes.fromhex(reply)
        return data

    def write(self, address, data):
        if self.command(f"M{address:x},{len(data):x}:{data.hex()}") != "OK":
            raise RemoteError(f"cannot write memory at {address:#x}")

    def kill(self):
        checksum = ord("k")
        try:
            self.sock.sendall(f"$k#{checksum:02x}".encode())
        except OSError:
            pass

