#!/bin/bash
# Boots the test guest under QEMU and collects what `zeltra` did there.
#
# Usage: run-guest.sh GUEST_DIR BUSYBOX BOOT SCENARIOS_DIR OUT_DIR PROGRAM...
#   GUEST_DIR      kernel and modules from prepare-guest.sh
#   BUSYBOX        a static busybox
#   BOOT           uarts-free, serial-driver or early-console: the kernel
#                  command line (below)
#   SCENARIOS_DIR  one directory per scenario (see guest-init.sh) and "order"
#   OUT_DIR        receives report.bin, results/, console.log, qemu.log, trace.log
#   PROGRAM        static programs, each put in the guest's / by its name
#
# The guest is a PC with nothing but what the test names (-nodefaults): three
# ISA UARTs at 3F8, 2F8 and 3E8 on IRQ 4, 3, 4, whose character devices send
# nothing and drop what they get; a fourth (QEMU's most) at 2A0 on IRQ 5,
# the echo port, whose character device is one FIFO that QEMU both writes and
# reads, so what the UART transmits comes back to its receiver; nothing at
# 2E8; LPT1 at 378; and a virtio serial controller whose ports carry the
# results out. expected/README.md says what each wiring fixes in the
# reports. Every boot has the same wiring; they differ in the kernel's
# command line:
#
#   uarts-free     8250.nr_uarts=0: the serial driver leaves the ISA UARTs
#                  alone; the console is the virtio console.
#   serial-driver  the driver owns the UARTs as ttyS0 to ttyS4, and ttyS0 (3F8)
#                  is a kernel console besides the virtio console. It gets
#                  five lines, not the four it presets at the PC's COM
#                  addresses: with four, the UART at 2A0, which QEMU's ACPI
#                  tables announce, takes ttyS0's place and 3F8 becomes ttyS3.
#                  loglevel=1 keeps the kernel's messages off the consoles, so
#                  the kernel does not write to 3F8 while a scenario reads it.
#   early-console  the driver owns the UARTs as in serial-driver, and x86's
#                  early console writes to ttyS0 (3F8) and stays
#                  (earlyprintk=...,keep), with no device number in
#                  /proc/consoles; the kernel console is ttyS1 (2F8), last
#                  named and so the one /dev/console opens. loglevel=1 as above.
#
# QEMU's trace of the interrupt controllers' and the parallel port's writes
# goes to trace.log (pic_ioport_write, parallel_ioport_write): the guest
# marks a scenario's run there by writing LPT1's data latch (guest-init.sh).
# In a boot with a scenario that asks for it (port-writes), trace.log also
# holds every write the processor makes to a device (memory_region_ops_write:
# I/O ports and memory-mapped registers alike, a port that no device decodes
# under the name 'io').
#
# no_timer_check: at boot the kernel checks that the timer's interrupt
# arrives through the I/O APIC by counting ticks over a fixed stretch of its
# own clock. Under software emulation on a loaded host the ticks come late,
# the check fails and the kernel routes the timer through the 8259 instead,
# unmasking IRQ 0 there, which the `before` state would show. Without the
# check the kernel always takes the I/O APIC, as on a quiet host.
set -euo pipefail

guest_dir=$1 busybox=$2 boot=$3 scenarios=$4 out=$5
shift 5
case $boot in
  uarts-free) kernel_line="console=hvc0 8250.nr_uarts=0" ;;
  serial-driver) kernel_line="console=ttyS0 console=hvc0 8250.nr_uarts=5 loglevel=1" ;;
  early-console)
    kernel_line="earlyprintk=serial,ttyS0,9600,keep console=hvc0 console=ttyS1 8250.nr_uarts=5"
    kernel_line="$kernel_line loglevel=1" ;;
  *) echo "run-guest: unknown boot '$boot'" >&2; exit 1 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
# The longer boot (uarts-free) takes about 11 s under software emulation on
# a quiet host and up to 21 s with every core busy; the bound is only a
# backstop that ends a guest that hangs, with room for a slower, loaded
# machine.
guest_timeout=${ZELTRA_GUEST_TIMEOUT:-480}

rm -rf "$out"
mkdir -p "$out/initramfs/modules"
root=$out/initramfs
install -m 0755 "$busybox" "$root/busybox"
mkdir -p "$root/bin"
ln -s ../busybox "$root/bin/busybox"
install -m 0755 "$here/guest-init.sh" "$root/init"
# Without their symbols: the kernel copies the initramfs into memory under
# software emulation, and the guest never needs them.
for program in "$@"; do
  install -m 0755 --strip "$program" "$root/${program##*/}"
done
cp "$guest_dir"/modules/* "$root/modules/"
cp -r "$scenarios" "$root/scenarios"
mkdir -p "$root/etc"
printf 'root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/:/bin/sh\n' >"$root/etc/passwd"
(cd "$root" && find . | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0) >"$out/initramfs.cpio"

kernel=$guest_dir/vmlinux
[ -f "$kernel" ] || kernel=$guest_dir/vmlinuz

# The echo port's wire: with no PATH.in and PATH.out beside it, QEMU's pipe
# character device opens PATH itself for reading and writing.
mkfifo "$out/echo-port"

: >"$out/report.bin"
: >"$out/results.tar"

# Every write to a device is traced only for a boot with a scenario that
# reads them (port-writes): the runs that test the ports make a million and
# more, each a line QEMU formats while the guest waits.
traced=trace:pic_ioport_write,trace:parallel_ioport_write
for scenario in $(cat "$scenarios/order"); do
  if [ -f "$scenarios/$scenario/port-writes" ]; then
    traced=$traced,trace:memory_region_ops_write
    break
  fi
done
status=0
timeout --kill-after=10 "$guest_timeout" qemu-system-x86_64 \
  -nodefaults -no-user-config -machine pc -accel tcg -m 256 -display none -no-reboot \
  -kernel "$kernel" -initrd "$out/initramfs.cpio" \
  -append "$kernel_line no_timer_check panic=-1" \
  -d "$traced" -D "$out/trace.log" \
  -chardev null,id=com1 -chardev null,id=com2 -chardev null,id=com3 \
  -chardev pipe,id=echo,path="$out/echo-port" -chardev null,id=lpt1 \
  -device isa-serial,index=0,chardev=com1 \
  -device isa-serial,index=1,chardev=com2 \
  -device isa-serial,index=2,chardev=com3 \
  -device isa-serial,iobase=0x2a0,irq=5,chardev=echo \
  -device isa-parallel,index=0,chardev=lpt1 \
  -device virtio-serial-pci \
  -chardev file,id=console,path="$out/console.log" -device virtconsole,chardev=console \
  -chardev file,id=report,path="$out/report.bin" -device virtserialport,chardev=report,name=zeltra.report \
  -chardev file,id=results,path="$out/results.tar" -device virtserialport,chardev=results,name=zeltra.results \
  >"$out/qemu.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-guest: QEMU ended with status $status (124: the guest ran past ${guest_timeout}s)" >&2
  tail -n 20 "$out/console.log" "$out/qemu.log" >&2 || true
  exit 1
fi
mkdir -p "$out/results"
if ! tar -x -f "$out/results.tar" -C "$out" 2>/dev/null || [ ! -f "$out/results/complete" ]; then
  echo "run-guest: the guest handed out no complete results" >&2
  tail -n 30 "$out/console.log" >&2 || true
  exit 1
fi
