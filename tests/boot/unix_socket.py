"""The Unix sockets on which the boot tests speak to QEMU (its gdbstub and
its machine protocol): connected as QEMU makes them, read with a deadline."""

import socket
import time


class SocketError(Exception):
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
                raise SocketError(f"no socket at {path}") from None
            time.sleep(0.05)


def receive(sock, deadline):
    """The next bytes from `sock`, waiting at most until `deadline`."""
    left = deadline - time.monotonic()
    if left <= 0:
        raise SocketError("the emulator did not answer in time")
    sock.settimeout(left)
    try:
        data = sock.recv(65536)
    except socket.timeout:
        raise SocketError("the emulator did not answer in time") from None
    if not data:
        raise SocketError("the emulator closed the connection")
    return data
