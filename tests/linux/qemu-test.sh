#!/bin/bash
# The QEMU integration test: boots the guest three times at once
# (run-guest.sh): with the kernel's serial driver kept off the UARTs, with it
# owning them, and with it owning them beside x86's early console; then holds
# what zeltra did in each scenario against expected/<scenario>/.
#
# Usage: qemu-test.sh GUEST_DIR BUSYBOX OUT_DIR PROGRAM...
#   PROGRAM: zeltra, qemu_pc_facts, break_in_port_work, line_holder,
#   confined_run, and zeltra-i386
#   where it was built; a scenario whose program is not among them is left
#   out.
#
# expected/<scenario>/ holds one file for every file the guest hands out for
# that scenario, and no others: exit (the exit code), stderr, lockdown,
# getty, and the exit codes and standard errors of a second or a following
# run (second-exit, then-stderr...), as they are; pic-writes, the interrupt
# controllers' writes that QEMU's trace shows during the run; port-writes,
# every write to an I/O port that it shows then (region, port, value);
# stdout.txt, TALVIREN.CFG.txt, state-before.txt, state-between.txt,
# state-after.txt and the second or following run's stdout.txt and
# TALVIREN.CFG.txt are the CR LF files turned into UTF-8 with LF line ends
# (each line must have ended in CR LF), from CP866, or from UTF-8 for a
# scenario marked "utf8", which must be valid UTF-8. The conversion from
# CP866 maps each byte to its own character and each CR LF to LF, so
# stdout.txt holds the report's bytes exactly. A scenario's own
# TALVIREN.CFG with other line ends, left as it was, is TALVIREN.CFG as it
# is. A scenario with "state" must also leave state-after.txt as
# state-before.txt.
# Microsecond figures differ from run to run and read "#.##" (mask below).
# A report line that hangs on the host's speed has its forms listed in
# expected/<scenario>/timing-bound.txt, the form stdout.txt shows first:
# whichever of them the run printed is compared as that first form, and any
# other line still fails.
#
# To take the guest's results as the new expectations after a change that
# is meant to change them: ZELTRA_UPDATE_EXPECTED=1 ctest -R linux_qemu
# and read the diff before committing it.
#
# Exit 77 (skipped) when the guest kernel has not been fetched, unless
# ZELTRA_REQUIRE_QEMU_GUEST=1 (set it where prepare-guest.sh has run, as in
# CI), which makes that a failure.
set -uo pipefail

guest_dir=$1 busybox=$2 out=$3
shift 3
programs=("$@")
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected

if [ ! -f "$guest_dir/ready" ]; then
  echo "qemu-test: no guest kernel in $guest_dir; run tests/linux/prepare-guest.sh $guest_dir" >&2
  [ "${ZELTRA_REQUIRE_QEMU_GUEST:-}" = 1 ] && exit 1
  exit 77
fi

# The initramfs has no C library: busybox must be the static build.
if grep -qa '/ld-linux' "$busybox"; then
  echo "qemu-test: $busybox is linked dynamically; install busybox-static" >&2
  [ "${ZELTRA_REQUIRE_QEMU_GUEST:-}" = 1 ] && exit 1
  exit 77
fi

# The scenarios whose program is at hand, in their order, each in the boot
# its "boot" file names (uarts-free when it has none).
boots=(uarts-free serial-driver early-console)
rm -rf "$out"
mkdir -p "$out"
for boot in "${boots[@]}"; do
  cp -r "$here/scenarios" "$out/scenarios-$boot"
  : >"$out/scenarios-$boot/order"
done
for scenario in $(cat "$here/scenarios/order"); do
  boot=uarts-free
  [ -f "$here/scenarios/$scenario/boot" ] && boot=$(cat "$here/scenarios/$scenario/boot")
  if [ ! -d "$out/scenarios-$boot" ]; then
    echo "qemu-test: scenario $scenario names an unknown boot '$boot'" >&2
    exit 1
  fi
  wanted=zeltra
  [ -f "$here/scenarios/$scenario/program" ] && wanted=$(cat "$here/scenarios/$scenario/program")
  for program in "${programs[@]}"; do
    if [ "${program##*/}" = "$wanted" ]; then
      echo "$scenario" >>"$out/scenarios-$boot/order"
      continue 2
    fi
  done
  echo "qemu-test: scenario $scenario left out: no $wanted was built" >&2
done

# Every guest at once: each is one emulated processor.
pids=()
for boot in "${boots[@]}"; do
  "$here/run-guest.sh" "$guest_dir" "$busybox" "$boot" "$out/scenarios-$boot" "$out/guest-$boot" \
    "${programs[@]}" &
  pids+=($!)
done
booted=0
for pid in "${pids[@]}"; do
  wait "$pid" || booted=1
done
[ "$booted" = 0 ] || exit 1

# The writes between the two marks of each scenario with "pic-writes" or
# "port-writes", in order: the interrupt controllers' (pic-writes), and every
# write to an I/O port but the closing mark (port-writes), as the scenario
# asks; fails unless every such scenario has exactly one pair of marks
# around it.
writes_between_marks() {
  local guest=$1 marked=$2 pics=$3 ports=$4
  awk -v marked="$marked" -v pics=" $pics " -v ports=" $ports " -v results="$guest/results" '
    BEGIN { count = split(marked, name, " ") }
    /^parallel_ioport_write .* addr 0x00 val 0xa5$/ {
      if (open || ++window > count) { bad = 1; exit }
      open = 1; dir = results "/" name[window]
      pic = index(pics, " " name[window] " ") ? dir "/pic-writes" : ""
      port = index(ports, " " name[window] " ") ? dir "/port-writes" : ""
      if (pic != "") printf "" >pic
      if (port != "") printf "" >port
      next
    }
    /^parallel_ioport_write .* addr 0x00 val 0x5a$/ {
      if (!open) { bad = 1; exit }
      open = 0
      if (pic != "") close(pic)
      if (port != "") close(port)
      next
    }
    open && pic != "" && /^pic_ioport_write / { print >pic }
    open && port != "" && /^memory_region_ops_write .* addr 0x[0-9a-f][0-9a-f]?[0-9a-f]?[0-9a-f]? value / &&
      !/ addr 0x378 value 0x5a size 1 name .parallel.$/ {
      sub(/^memory_region_ops_write cpu [-0-9]* mr 0x[0-9a-f]* /, ""); print >port
    }
    END { exit (bad || open || window != count) }' "$guest/trace.log"
}

for boot in "${boots[@]}"; do
  guest=$out/guest-$boot
  scenarios=$out/scenarios-$boot
  marked= pics= ports=
  for scenario in $(cat "$scenarios/order"); do
    # The one scenario of a boot whose standard output went to the report port.
    [ -f "$scenarios/$scenario/to-port" ] && cp "$guest/report.bin" "$guest/results/$scenario/stdout"
    [ -f "$scenarios/$scenario/pic-writes" ] && pics="$pics $scenario"
    [ -f "$scenarios/$scenario/port-writes" ] && ports="$ports $scenario"
    if [ -f "$scenarios/$scenario/pic-writes" ] || [ -f "$scenarios/$scenario/port-writes" ]; then
      marked="$marked $scenario"
    fi
  done
  if [ -n "$marked" ] && ! writes_between_marks "$guest" "$marked" "$pics" "$ports"; then
    echo "qemu-test: $guest/trace.log does not mark each of$marked once" >&2
    exit 1
  fi
done

# Text with CR LF line ends, CP866 unless ENCODING says otherwise, as UTF-8
# with LF; fails on a bare LF, a last line without its end, or bytes that are
# not text in that encoding.
as_text() {
  local file=$1 encoding=${2:-CP866}
  if [ -s "$file" ] && { [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" != 0d0a ] ||
       [ "$(tr -cd '\n' <"$file" | wc -c)" != "$(grep -c $'\r$' "$file")" ]; }; then
    echo "qemu-test: $file has a line that does not end in CR LF" >&2
    return 1
  fi
  if ! iconv -f "$encoding" -t UTF-8 "$file" >/dev/null 2>&1; then
    echo "qemu-test: $file is not $encoding text" >&2
    return 1
  fi
  iconv -f "$encoding" -t UTF-8 "$file" | sed -e 's/\r$//' -e 's/[0-9][0-9]*\.[0-9][0-9]/#.##/g'
}

# Brings results/<scenario>/ into the form of expected/<scenario>/; SETTINGS
# is the scenario's directory ("utf8" there: its report is UTF-8).
normalise() {
  local from=$1 to=$2 settings=$3 file name encoding=CP866
  [ -f "$settings/utf8" ] && encoding=UTF-8
  mkdir -p "$to"
  for file in "$from"/*; do
    name=${file##*/}
    case $name in
      stdout | then-stdout | second-stdout) as_text "$file" "$encoding" >"$to/$name.txt" || return 1 ;;
      TALVIREN.CFG)
        # A list the scenario wrote with other line ends is held as it is.
        if [ -f "$settings/TALVIREN.CFG" ] && cmp -s "$file" "$settings/TALVIREN.CFG" &&
           [ "$(tr -cd '\n' <"$file" | wc -c)" != "$(grep -c $'\r$' "$file")" ]; then
          cp "$file" "$to/$name"
        else
          as_text "$file" >"$to/$name.txt" || return 1
        fi ;;
      second-TALVIREN.CFG | state-before | state-between | state-after)
        as_text "$file" >"$to/$name.txt" || return 1 ;;
      *) cp "$file" "$to/$name" ;;
    esac
  done
}

# Each line of TEXT that is one of the forms in FORMS becomes the first form.
hold_to_first_form() {
  local forms=$1 text=$2
  awk 'NR == FNR { if (FNR == 1) first = $0; form[$0] = 1; next }
       ($0 in form) { $0 = first } { print }' "$forms" "$text" >"$text.held" &&
    mv "$text.held" "$text"
}

failed=0
actual=$out/actual
for boot in "${boots[@]}"; do
  scenarios=$out/scenarios-$boot
  results=$out/guest-$boot/results
  for scenario in $(cat "$scenarios/order"); do
    normalise "$results/$scenario" "$actual/$scenario" "$scenarios/$scenario" || failed=1
    forms=$expected/$scenario/timing-bound.txt
    if [ -f "$forms" ] && [ -f "$actual/$scenario/stdout.txt" ]; then
      hold_to_first_form "$forms" "$actual/$scenario/stdout.txt" || failed=1
    fi
    # A run leaves the masks and every UART's registers as it found them:
    # held here as well as in the expected files, so that taking new
    # expectations cannot let a change slip through.
    if [ -f "$scenarios/$scenario/state" ] &&
       ! diff -u --label "before $scenario" --label "after $scenario" \
         "$actual/$scenario/state-before.txt" "$actual/$scenario/state-after.txt"; then
      echo "qemu-test: scenario $scenario left the controllers or a UART changed" >&2
      failed=1
    fi
    if [ "${ZELTRA_UPDATE_EXPECTED:-}" = 1 ]; then
      [ -f "$forms" ] && cp "$forms" "$actual/$scenario/"
      rm -rf "$expected/$scenario"
      mkdir -p "$expected"
      cp -r "$actual/$scenario" "$expected/$scenario"
      echo "qemu-test: updated expected/$scenario"
    elif ! diff -ru -x timing-bound.txt "$expected/$scenario" "$actual/$scenario"; then
      echo "qemu-test: scenario $scenario differs from expected/$scenario" >&2
      failed=1
    fi
  done
done
[ "$failed" = 0 ] && [ "${ZELTRA_UPDATE_EXPECTED:-}" != 1 ] && echo "qemu-test: every scenario as expected"
exit "$failed"
