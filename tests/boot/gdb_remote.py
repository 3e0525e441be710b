"""A client of the GDB remote serial protocol, as far as the boot tests need
it: QEMU's gdbstub stops the emulated PC at a breakpoint, lends its memory
for reading and writing, and lets it run on.

Packets are "$data#checksum", each acknowledged with "+"; QEMU's stop reply
to "c" comes when a breakpoint is reached (T05), or, after the interrupt
byte 03h, wherever the PC was (T02).
"""

import time

from unix_socket import SocketError, connect, receive


class RemoteError(Exception):
    pass


class GdbRemote:
    def __init__(self, path, timeout):
        self.deadline = time.monotonic() + timeout
        try:
            self.sock = connect(path, self.deadline)
        except SocketError as error:
            raise RemoteError(str(error)) from None
        self.buffer = b""
        self.breakpoints = []
        self.stopped_once = False

    def close(self):
        self.sock.close()

    def _receive_some(self):
        try:
            self.buffer += receive(self.sock, self.deadline)
        except SocketError as error:
            raise RemoteError(str(error)) from None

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

    def clear_breakpoint(self, address):
        if self.command(f"z0,{address:x},1") != "OK":
            raise RemoteError(f"breakpoint at {address:#x} not cleared")
        self.breakpoints.remove(address)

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

    def resume(self):
        """Lets the PC run on from where it stands, with no wait for a stop:
        only `interrupt` may follow. The breakpoint it stands on, if any,
        must have been cleared."""
        self._send("c")
        self.stopped_once = True

    def interrupt(self):
        """Stops the PC that `resume` let run, wherever it is."""
        self.sock.sendall(b"\x03")
        self._wait_for_stop(("T02", "S02"))

    def _wait_for_stop(self, signals=("T05", "S05")):
        while True:
            reply = self._packet()
            if reply.startswith("O") and reply != "OK":
                continue
            if not reply.startswith(signals):
                raise RemoteError(f"unexpected stop: {reply}")
            return

    def flags(self):
        """EFLAGS of the stopped PC (register 9 of gdb's i386 layout)."""
        reply = self.command("g")
        if reply.startswith("E") or len(reply) < 80:
            raise RemoteError(f"cannot read the registers: {reply}")
        return int.from_bytes(bytes.fromhex(reply[72:80]), "little")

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

