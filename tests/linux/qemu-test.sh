#!/bin/bash
# The QEMU integration test: boots the guest (run-guest.sh), then holds what
# zeltra did in each scenario against expected/<scenario>/.
#
# Usage: qemu-test.sh GUEST_DIR BUSYBOX OUT_DIR PROGRAM...
#   PROGRAM: zeltra, qemu_pc_facts, break_in_port_work, and zeltra-i386
#   where it was built; a scenario whose program is not among them is left
#   out.
#
# expected/<scenario>/ holds one file for every file the guest hands out for
# that scenario, and no others: exit (the exit code), stderr, lockdown, as
# they are; stdout.txt and TALVIREN.CFG.txt are the CP866, CR LF files
# turned into UTF-8 with LF line ends (each line must have ended in CR LF).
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

# The scenarios whose program is at hand, in their order.
rm -rf "$out"
mkdir -p "$out"
scenarios=$out/scenarios
cp -r "$here/scenarios" "$scenarios"
: >"$scenarios/order"
for scenario in $(cat "$here/scenarios/order"); do
  wanted=zeltra
  [ -f "$scenarios/$scenario/program" ] && wanted=$(cat "$scenarios/$scenario/program")
  for program in "${programs[@]}"; do
    if [ "${program##*/}" = "$wanted" ]; then
      echo "$scenario" >>"$scenarios/order"
      continue 2
    fi
  done
  echo "qemu-test: scenario $scenario left out: no $wanted was built" >&2
done

"$here/run-guest.sh" "$guest_dir" "$busybox" "$scenarios" "$out/guest" "${programs[@]}" || exit 1
out=$out/guest
results=$out/results
# One scenario's standard output went to the report port.
for settings in "$scenarios"/*/to-port; do
  scenario=$(basename "$(dirname "$settings")")
  [ -d "$results/$scenario" ] && cp "$out/report.bin" "$results/$scenario/stdout"
done

# CP866 text with CR LF line ends, as UTF-8 with LF; fails on a bare LF or a
# last line without its end.
as_text() {
  local file=$1
  if [ -s "$file" ] && { [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" != 0d0a ] ||
       [ "$(tr -cd '\n' <"$file" | wc -c)" != "$(grep -c $'\r$' "$file")" ]; }; then
    echo "qemu-test: $file has a line that does not end in CR LF" >&2
    return 1
  fi
  iconv -f CP866 -t UTF-8 "$file" | sed -e 's/\r$//' -e 's/[0-9][0-9]*\.[0-9][0-9]/#.##/g'
}

# Brings results/<scenario>/ into the form of expected/<scenario>/.
normalise() {
  local from=$1 to=$2 file name
  mkdir -p "$to"
  for file in "$from"/*; do
    name=${file##*/}
    case $name in
      stdout | TALVIREN.CFG) as_text "$file" >"$to/$name.txt" || return 1 ;;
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
rm -rf "$actual"
for scenario in $(cat "$scenarios/order"); do
  normalise "$results/$scenario" "$actual/$scenario" || failed=1
  forms=$expected/$scenario/timing-bound.txt
  if [ -f "$forms" ] && [ -f "$actual/$scenario/stdout.txt" ]; then
    hold_to_first_form "$forms" "$actual/$scenario/stdout.txt" || failed=1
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
[ "$failed" = 0 ] && [ "${ZELTRA_UPDATE_EXPECTED:-}" != 1 ] && echo "qemu-test: every scenario as expected"
exit "$failed"
