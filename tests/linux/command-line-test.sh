#!/bin/bash
# The command line of the real program, on this machine: --help and --version
# answer and exit 0, a bad argument exits 2, and without access to the ports
# the program exits 1 with one line on standard error, whatever its options. Each case runs in
# an empty directory, which must stay empty: nothing may touch TALVIREN.CFG.
#
# Everything runs as nobody, so a fault that let the program through to the
# hardware could still not reach this machine's ports.
set -uo pipefail
zeltra=$(realpath "$1")
as_nobody=()
if [ "$(id -u)" = 0 ]; then
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# A 32-bit build on a kernel without IA32 emulation cannot run at all.
"$zeltra" --version >/dev/null 2>&1
if [ $? -ge 126 ]; then
  echo "command-line-test: this kernel cannot execute $zeltra" >&2
  exit 77
fi
work=$(mktemp -d)
chmod 0777 "$work"
trap 'rm -rf "$work"' EXIT
failed=0

# expect CODE STDOUT_PATTERN STDERR_LINES ARGS...
expect() {
  local code=$1 pattern=$2 lines=$3
  shift 3
  (cd "$work" && "${as_nobody[@]}" "$zeltra" "$@" >"$work/.out" 2>"$work/.err" </dev/null)
  local status=$?
  local what="zeltra $*"
  if [ "$status" != "$code" ]; then
    echo "FAIL $what: exit $status, expected $code" >&2
    failed=1
  fi
  # An empty pattern: nothing at all on standard output.
  if { [ -n "$pattern" ] && ! grep -q -- "$pattern" "$work/.out"; } ||
     { [ -z "$pattern" ] && [ -s "$work/.out" ]; }; then
    echo "FAIL $what: standard output was: $(cat "$work/.out")" >&2
    failed=1
  fi
  if [ "$(wc -l <"$work/.err")" != "$lines" ]; then
    echo "FAIL $what: standard error was: $(cat "$work/.err")" >&2
    failed=1
  fi
  rm -f "$work/.out" "$work/.err"
  if [ -n "$(ls -A "$work")" ]; then
    echo "FAIL $what: left $(ls -A "$work") in the working directory" >&2
    rm -rf "${work:?}"/*
    failed=1
  fi
}

expect 0 "^Usage: zeltra " 0 --help
expect 0 "^zeltra [0-9]" 0 --version
expect 2 "" 1 --verbose
expect 2 "" 1 --help --version
expect 2 "" 1 3F8
expect 2 "" 1 ""
expect 2 "" 1 --encoding latin1
expect 2 "" 1 --encoding
# No access: not root here, or a kernel without ioperm.
expect 1 "" 1
expect 1 "" 1 --force
expect 1 "" 1 --encoding=UTF8 --force

exit "$failed"
