#!/usr/bin/env python3
"""How fast zeltra-sim runs the diagnostic, as whole processes.

For each preset, runs `zeltra-sim --machine PRESET --stats` several times,
each in a fresh directory, and takes the median wall time of the whole
process (from spawning it to reaping it) against the virtual time the run
simulated. Start-up is measured twice: inside the process (reading the
description and building the machine, from --stats) and as the cost of
starting the process at all (`--list-machines`). The CPU time the process used is
shown beside the wall time, since a busy host stretches the wall time of
every run.

Usage: bench/run_speed.py [--binary PATH] [--runs N] [--check]
With --check the exit status is 1 when a preset misses its goal.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARY = os.path.join(HERE, "..", "build", "sim", "cli", "zeltra-sim")

# The sixteen preset's board: a UART every eight ports from 0x100. Without
# this list the diagnostic would examine only the four standard addresses.
SIXTEEN_PORTS = [f"{0x100 + 8 * n:X}" for n in range(16)]

# Preset, the speed it must reach (virtual time over wall time), and the
# port list the run gets: None lets the diagnostic write its four defaults.
PRESETS = [
    ("typical", 40, None),
    ("sixteen", 50, SIXTEEN_PORTS),
]


def parse_stats(text):
    """The "name: value ..." lines of --stats, as name -> first word."""
    figures = {}
    for line in text.splitlines():
        name, _, value = line.partition(": ")
        if value:
            figures[name] = value.split()[0]
    return figures


def timed_run(binary, args):
    """Runs one process; returns wall seconds, CPU seconds, exit code, stderr."""
    null = os.open(os.devnull, os.O_RDWR)
    err_read, err_write = os.pipe()
    actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1),
               (os.POSIX_SPAWN_DUP2, err_write, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(binary, [binary] + args, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(err_write)
    os.close(null)
    err = b""
    while chunk := os.read(err_read, 65536):
        err += chunk
    os.close(err_read)
    cpu = usage.ru_utime + usage.ru_stime
    return wall, cpu, os.waitstatus_to_exitcode(status), err.decode(errors="replace")


def measure(binary, preset, ports, runs):
    walls, cpus, startups = [], [], []
    figures = {}
    for _ in range(runs):
        with tempfile.TemporaryDirectory(prefix="zeltra-speed-") as directory:
            if ports:
                with open(os.path.join(directory, "TALVIREN.CFG"), "wb") as f:
                    f.write("".join(p + "\r\n" for p in ports).encode("ascii"))
            wall, cpu, code, err = timed_run(
                binary, ["--machine", preset, "--stats", "--encoding", "cp866",
                         "--dir", directory])
        if code != 0:
            sys.exit(f"{preset}: zeltra-sim ended with {code}: {err}")
        figures = parse_stats(err)
        walls.append(wall)
        cpus.append(cpu)
        startups.append(float(figures["start-up"]))
    return {
        "virtual": float(figures["virtual time"]),
        "accesses": int(figures["port accesses"]),
        "wall": statistics.median(walls),
        "fastest": min(walls),
        "cpu": statistics.median(cpus),
        "startup": statistics.median(startups),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"no zeltra-sim at {binary}: build it first (cmake --build build)")

    launch = statistics.median(timed_run(binary, ["--list-machines"])[0] for _ in range(args.runs))
    print(f"zeltra-sim whole-process speed, median of {args.runs} runs"
          f" (load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs)")
    floor = statistics.median(timed_run("/bin/true", [])[0] for _ in range(args.runs))
    print(f"process launch (--list-machines): {launch * 1000:.2f} ms;"
          f" any process on this host (/bin/true): {floor * 1000:.2f} ms")
    print(f"{'preset':<9}{'virtual s':>10}{'accesses':>10}{'wall ms':>9}{'fastest':>8}"
          f"{'cpu ms':>8}{'set-up ms':>10}{'set-up':>8}{'+launch':>8}{'speed':>8}{'goal':>6}  verdict")
    missed = False
    for preset, goal, ports in PRESETS:
        m = measure(binary, preset, ports, args.runs)
        speed = m["virtual"] / m["wall"]
        setup_share = 100 * m["startup"] / m["wall"]
        startup_share = 100 * (m["startup"] + launch) / m["wall"]
        ok = speed >= goal
        missed |= not ok
        print(f"{preset:<9}{m['virtual']:>10.3f}{m['accesses']:>10}{m['wall'] * 1000:>9.2f}"
              f"{m['fastest'] * 1000:>8.2f}{m['cpu'] * 1000:>8.2f}{m['startup'] * 1000:>10.2f}"
              f"{setup_share:>7.1f}%{startup_share:>7.1f}%"
              f"{speed:>7.1f}x{goal:>5}x  {'ok' if ok else 'TOO SLOW'}")
    print("speed: virtual time over the median wall time of the whole process;")
    print("fastest: the quickest run, what a quiet host gives;")
    print("set-up: reading the description and building the machine, in the process,")
    print("as a share of the wall time; +launch: with the process launch added")
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
