"""The far end of COM1's loopback in the boot tests: every byte the emulated
UART sends comes straight back, over a socket on the loopback interface.
QEMU's udp chardev sends each byte as a datagram; Bochs' socket-client
connects to a TCP port. The server counts what it echoed, so a test can
prove that bytes really went round, whatever the guest made of the timing.
It runs in a daemon thread, polls with a short timeout and stops when asked.
"""

import socket
import threading


class EchoServer:
    def __init__(self, kind):
        self.kind = kind
        self.echoed = 0
        self.stopping = threading.Event()
        if kind == "udp":
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        else:
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        if kind == "tcp":
            self.sock.listen(1)
        self.sock.settimeout(0.1)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        if self.kind == "udp":
            while not self.stopping.is_set():
                try:
                    data, peer = self.sock.recvfrom(4096)
                except socket.timeout:
                    continue
                self.sock.sendto(data, peer)
                self.echoed += len(data)
            return
        connection = None
        while not self.stopping.is_set() and connection is None:
            try:
                connection, _ = self.sock.accept()
            except socket.timeout:
                continue
        if connection is None:
            return
        connection.settimeout(0.1)
        with connection:
            while not self.stopping.is_set():
                try:
                    data = connection.recv(4096)
                except socket.timeout:
                    continue
                except OSError:
                    return
                if not data:
                    return
                connection.sendall(data)
                self.echoed += len(data)

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=5)
        self.sock.close()
