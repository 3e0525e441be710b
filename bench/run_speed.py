#!/usr/bin/env python3
"""How fast zeltra-sim runs the diagnostic, as whole processes.

For each preset, runs `zeltra-sim --machine PRESET --stats` several times in
a fresh directory, takes the median wall time of the whole process and sets
it against the virtual time the run simulated. Start-up is measured twice:
inside the process (reading the description and building the machine, from
--stats) and as the cost of starting the process at all (`--version`).

Usage: bench/run_speed.py [--binary PATH] [--runs N] [--check]
With --check the exit status is 1 when a preset misses its goal.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARY = os.path.join(HERE, "..", "build", "sim", "cli", "zeltra-sim")

# Preset, the speed it must reach (virtual time over wall time), and the
# port list the run gets: None lets the diagnostic write its four defaults.
SIXTEEN_PORTS = ["3F8", "2F8", "3E8", "2E8", "2F0", "2E0", "2A0", "2A8",
                 "3A0", "3A8", "380", "388", "1A0", "1A8", "100", "108"]
PRESETS = [
    ("typical", 40, None),
    ("sixteen", 50, SIXTEEN_PORTS),
]
TIMEOUT_S = 120


def parse_stats(text):
    """The "name: value ..." lines of --stats, as name -> first word."""
    figures = {}
    for line in text.splitlines():
        name, _, value = line.partition(": ")
        if value:
            figures[name] = value.split()[0]
    return figures


def timed_run(binary, args, cwd):
    start = time.perf_counter()
    result = subprocess.run([binary] + args, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                            timeout=TIMEOUT_S, text=True)
    return time.perf_counter() - start, result


def measure(binary, preset, ports, runs):
    walls, startups = [], []
    figures = {}
    with tempfile.TemporaryDirectory(prefix="zeltra-speed-") as directory:
        if ports:
            with open(os.path.join(directory, "TALVIREN.CFG"), "wb") as f:
                f.write("".join(p + "\r\n" for p in ports).encode("ascii"))
        for _ in range(runs):
            wall, result = timed_run(binary, ["--machine", preset, "--stats", "--dir", directory],
                                     directory)
            if result.returncode != 0:
                sys.exit(f"{preset}: zeltra-sim ended with {result.returncode}: {result.stderr}")
            figures = parse_stats(result.stderr)
            walls.append(wall)
            startups.append(float(figures["start-up"]))
    return {
        "virtual": float(figures["virtual time"]),
        "accesses": int(figures["port accesses"]),
        "wall": statistics.median(walls),
        "startup": statistics.median(startups),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"no zeltra-sim at {binary}: build it first (cmake --build build)")

    with tempfile.TemporaryDirectory() as directory:
        launch = statistics.median(timed_run(binary, ["--version"], directory)[0]
                                   for _ in range(args.runs))
    print(f"zeltra-sim whole-process speed, median of {args.runs} runs")
    print(f"process launch (--version): {launch * 1000:.2f} ms")
    print(f"{'preset':<10}{'virtual s':>11}{'accesses':>11}{'wall ms':>10}"
          f"{'start-up ms':>13}{'start-up %':>12}{'speed':>9}{'goal':>7}  verdict")
    missed = False
    for preset, goal, ports in PRESETS:
        m = measure(binary, preset, ports, args.runs)
        speed = m["virtual"] / m["wall"]
        startup_share = 100 * (m["startup"] + launch) / m["wall"]
        ok = speed >= goal
        missed |= not ok
        print(f"{preset:<10}{m['virtual']:>11.3f}{m['accesses']:>11}{m['wall'] * 1000:>10.1f}"
              f"{m['startup'] * 1000:>13.2f}{startup_share:>11.1f}%{speed:>8.1f}x{goal:>6}x  "
              f"{'ok' if ok else 'TOO SLOW'}")
    print("start-up % counts the process launch and the machine set-up against the whole run")
    return 1 if args.check and missed else 0


if __name__ == "__main__":
    sys.exit(main())
