"""A client of QEMU's machine protocol (QMP), as far as the boot tests need
it: keys pressed on the emulated PS/2 keyboard, and bytes of guest memory
read while the PC runs (through the human monitor's `xp`), which the
gdbstub cannot do without stopping it.

QMP speaks one JSON object a line: a greeting, then a reply ("return" or
"error") to each command, with events ({"event": ...}) in between.
"""

import json

from unix_socket import SocketError, connect, receive


class QmpError(Exception):
    pass


class Qmp:
    def __init__(self, path, deadline):
        self.deadline = deadline
        try:
            self.sock = connect(path, deadline)
        except SocketError as error:
            raise QmpError(str(error)) from None
        self.buffer = b""
        self._line()  # the greeting
        self.execute("qmp_capabilities")

    def close(self):
        self.sock.close()

    def _line(self):
        while b"\n" not in self.buffer:
            try:
                self.buffer += receive(self.sock, self.deadline)
            except SocketError as error:
                raise QmpError(f"QEMU's monitor: {error}") from None
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def execute(self, command, **arguments):
        """Runs one command and returns its "return" value."""
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self._line()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise QmpError(f"{command}: {reply['error'].get('desc', reply['error'])}")

    def press_keys(self, keys, hold_ms):
        """Presses `keys` (QEMU's key names) together, in order, and lets
        them go after `hold_ms`. QEMU drops input while the PC is stopped."""
        self.execute("send-key", keys=[{"type": "qcode", "data": key} for key in keys],
                     **{"hold-time": hold_ms})

    def read_byte(self, address):
        """The byte at a physical address, read while the PC runs."""
        text = self.execute("human-monitor-command", **{"command-line": f"xp /1bx {address:#x}"})
        return int(text.split(":")[1].strip(), 16)
