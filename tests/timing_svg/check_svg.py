#!/usr/bin/env python3
"""zeltra-sim --svg as a user runs it: the picture is well-formed SVG 1.1,
whatever the machine's name, shows the signals and phases asked for, is the
same bytes on every run, and the picture in docs/ is what the program draws
today.

Usage: check_svg.py ZELTRA_SIM DOCS_DIR
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
WIRES = ["TXD", "RXD", "DTR", "DSR", "DCD", "RI", "RTS", "CTS", "OUT1", "OUT2", "INTR"]
WHOLE_PHASES = ["presence and snapshot", "IRQ and FIFO detection", "shared-IRQ test",
                "loopback tests", "restore", "interrupt-controller end",
                "report, parallel and game ports"]
# The picture on the front page, and how it is made (also: make docs).
DOCS_PICTURE = "typical-com1-loopback.svg"
DOCS_ARGS = ["--machine", "typical", "--svg-ports", "COM1", "--svg-phases", "loopback:COM1"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(sim, args, directory, expect_exit=0):
    """Runs zeltra-sim in `directory`; returns its standard error."""
    result = subprocess.run([sim, "--encoding", "cp866"] + args, cwd=directory,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    check(result.returncode == expect_exit,
          f"{' '.join(args)}: exit {result.returncode}, not {expect_exit}: "
          f"{result.stderr.decode(errors='replace')}")
    return result.stderr.decode(errors="replace")


def picture(path, what):
    """The parsed picture: root element, ids of its signal rows, texts of its
    phase marks; None when it is not well-formed SVG 1.1."""
    try:
        root = ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError) as error:
        check(False, f"{what}: not well-formed XML: {error}")
        return None
    if not check(root.tag == SVG + "svg" and root.get("version") == "1.1",
                 f"{what}: the root is {root.tag} version {root.get('version')}, not SVG 1.1"):
        return None
    rows = {g.get("id") for g in root.iter(SVG + "g") if g.get("class") == "signal"}
    phases = [g.findtext(SVG + "title") for g in root.iter(SVG + "g")
              if g.get("class") == "phase"]
    paths = {g.get("id"): g.findall(SVG + "path")[-1].get("d")
             for g in root.iter(SVG + "g") if g.get("class") == "signal"}
    return rows, phases, paths


def has_phase(phases, label):
    return any(title.startswith(label + ":") for title in phases)


def check_presets(sim, work):
    # Every preset, the whole run, every port: each port's wires and its IRQ
    # line, every phase of the run, and the same bytes twice.
    expected_ports = {"typical": {1: 4, 2: 3}, "empty": {}, "shared-irq": {1: 4, 2: 3, 3: 4},
                      "plugs": {1: 4, 2: 3, 3: 5, 4: 7}}
    for preset, ports in expected_ports.items():
        outputs = []
        for attempt in range(2):
            path = os.path.join(work, f"{preset}-{attempt}.svg")
            run(sim, ["--machine", preset, "--svg", path], work)
            with open(path, "rb") as f:
                outputs.append(f.read())
        check(outputs[0] == outputs[1], f"{preset}: two runs drew different pictures")
        parsed = picture(os.path.join(work, f"{preset}-0.svg"), preset)
        if parsed is None:
            continue
        rows, phases, _ = parsed
        wanted = {f"COM{n}.{wire}" for n in ports for wire in WIRES}
        wanted |= {f"irq.IRQ{irq}" for irq in ports.values()}
        check(rows == wanted, f"{preset}: rows {sorted(rows ^ wanted)} differ")
        for label in WHOLE_PHASES:
            check(has_phase(phases, label), f"{preset}: no phase mark '{label}'")
        for n in ports:
            for step in ("byte echo and baud sweep", "modem lines"):
                check(has_phase(phases, f"COM{n} {step}"), f"{preset}: no mark 'COM{n} {step}'")


def check_chosen_port_and_phase(sim, work):
    # One port and one port's loopback: nothing of the other port, and the
    # window starts where COM1's loopback does.
    path = os.path.join(work, "com1.svg")
    run(sim, ["--machine", "typical", "--svg", path, "--svg-ports", "com1",
              "--svg-phases", "loopback:COM1"], work)
    parsed = picture(path, "COM1's loopback")
    if parsed is None:
        return
    rows, phases, paths = parsed
    check(rows == {f"COM1.{wire}" for wire in WIRES} | {"irq.IRQ4"},
          f"COM1's loopback: rows {sorted(rows)}")
    check(has_phase(phases, "COM1 byte echo and baud sweep") and has_phase(phases, "COM1 modem lines")
          and not any("COM2" in title for title in phases),
          f"COM1's loopback: phase marks {phases}")
    check(not has_phase(phases, "IRQ and FIFO detection"),
          "COM1's loopback: the window reaches back into IRQ detection")
    # Through the plug each input follows its output: DTR and DSR both move.
    for wire in ("TXD", "RXD", "DTR", "DSR", "DCD", "RI", "RTS", "CTS"):
        check(" V" in paths[f"COM1.{wire}"], f"COM1's loopback: {wire} never moves")


def check_out1(sim, work):
    # OUT1 found set: the byte echo writes MCR 0x03 (OUT1 off), the modem-line
    # test writes the saved MCR with one line flipped (OUT1 on again). No wire
    # of the card carries OUT1; the picture follows the pin from the chip.
    machine = os.path.join(work, "out1.toml")
    with open(machine, "w") as f:
        f.write('[[uart]]\nbase = 0x3F8\nirq = 4\nplug = {}\n[uart.registers]\nmcr = 0x07\n')
    path = os.path.join(work, "out1.svg")
    run(sim, ["--machine", machine, "--svg", path], work)
    parsed = picture(path, "OUT1")
    if parsed is not None:
        out1 = parsed[2].get("COM1.OUT1", "")
        check(out1.count(" V") == 2, f"OUT1: the pin should fall and rise once, path {out1}")


def check_window_not_in_run(sim, work):
    # A port the machine has but the port list leaves out was never tested:
    # the run still ends as usual, a message says so, the whole run is drawn.
    directory = os.path.join(work, "com1-only")
    os.mkdir(directory)
    with open(os.path.join(directory, "TALVIREN.CFG"), "wb") as f:
        f.write(b"3F8\r\n")
    path = os.path.join(work, "missing.svg")
    err = run(sim, ["--machine", "typical", "--dir", directory, "--svg", path,
                    "--svg-phases", "loopback:COM2"], work)
    check("loopback:COM2 did not take place" in err, f"no message for a missing phase: {err!r}")
    parsed = picture(path, "a missing phase")
    check(parsed is not None and has_phase(parsed[1], "IRQ and FIFO detection"),
          "a missing phase: the whole run is not drawn")
    # A break: the picture ends where the run did.
    path = os.path.join(work, "break.svg")
    run(sim, ["--break-at", "3", "--svg", path], work, expect_exit=255)
    picture(path, "a run broken off")


def check_odd_names(sim, work):
    # The title names the machine, or the description file when it has no
    # name. A name with characters XML 1.0 leaves out (U+FFFE, U+FFFF, a
    # control character) and a file name that is not UTF-8 (byte FF) still
    # give well-formed XML.
    machine = b'[[uart]]\nbase = 0x3F8\nirq = 4\n'
    named = os.path.join(work, "odd-name.toml")
    with open(named, "wb") as f:
        f.write(b'name = "odd \\uFFFE \\uFFFF \\u0001 <&> name"\n' + machine)
    nameless = os.path.join(os.fsencode(work), b"pc-\xff-latin1.toml")
    with open(nameless, "wb") as f:
        f.write(machine)
    for description, what in ((os.fsencode(named), "a name with U+FFFE and U+FFFF"),
                              (nameless, "a file name with byte FF")):
        path = os.path.join(work, "odd.svg")
        result = subprocess.run([os.fsencode(sim), b"--encoding", b"cp866", b"--machine",
                                 description, b"--svg", os.fsencode(path)],
                                cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=60)
        if not check(result.returncode == 0, f"{what}: exit {result.returncode}: "
                                             f"{result.stderr.decode(errors='replace')}"):
            continue
        parsed = picture(path, what)
        check(parsed is not None and "COM1.DTR" in parsed[0], f"{what}: no COM1 rows")
        os.remove(path)


def check_usage_errors(sim, work):
    # What cannot be drawn is refused before anything runs: exit 2, a message,
    # no report, no picture.
    path = os.path.join(work, "refused.svg")
    cases = [
        ["--svg-ports", "COM1"],                                # no --svg
        ["--svg-time", "1ms..2ms"],
        ["--svg", path, "--svg-phases", "report", "--svg-time", "1ms.."],
        ["--svg", path, "--svg-ports", "COM3"],                 # typical has two ports
        ["--svg", path, "--svg-ports", "COM1,LPT1"],
        ["--svg", path, "--svg-ports", "COM0"],
        ["--svg", path, "--svg-phases", "loopbak"],
        ["--svg", path, "--svg-phases", "loopback:COM9"],
        ["--svg", path, "--svg-phases", "..report"],
        ["--svg", path, "--svg-time", "5ms"],
        ["--svg", path, "--svg-time", "5ms..2ms"],
        ["--svg", path, "--svg-time", "2..5ms"],                # a unit on each side
        ["--svg", path, "--svg-time", "1.0001ns.."],            # finer than the clock
        ["--svg", path, "--svg-time", "99999999999s.."],
        ["--svg", os.path.join(work, "no-such-dir", "x.svg")],
        ["--machine", "empty", "--svg", path, "--svg-ports", "COM1"],
    ]
    for args in cases:
        result = subprocess.run([sim] + args, cwd=work, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        check(result.returncode == 2 and result.stdout == b"" and b"zeltra-sim: " in result.stderr
              and not os.path.exists(path),
              f"{args}: exit {result.returncode}, stderr {result.stderr!r}, "
              f"picture made: {os.path.exists(path)}")


def check_docs_picture(sim, docs, work):
    path = os.path.join(work, DOCS_PICTURE)
    run(sim, DOCS_ARGS + ["--svg", path], work)
    with open(path, "rb") as f:
        drawn = f.read()
    try:
        with open(os.path.join(docs, DOCS_PICTURE), "rb") as f:
            committed = f.read()
    except OSError:
        committed = None
    check(drawn == committed,
          f"docs/{DOCS_PICTURE} is not what zeltra-sim draws today: run 'make docs'")


def main():
    sim = os.path.abspath(sys.argv[1])
    docs = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="zeltra-svg-") as work:
        check_presets(sim, work)
        check_chosen_port_and_phase(sim, work)
        check_out1(sim, work)
        check_window_not_in_run(sim, work)
        check_odd_names(sim, work)
        check_usage_errors(sim, work)
        check_docs_picture(sim, docs, work)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
