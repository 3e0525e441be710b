#!/bin/busybox sh
# /init of the test guest: runs `zeltra` in the scenarios under /scenarios,
# hands the results out through two virtio serial ports and powers off.
#
#   port "zeltra.report":  standard output of the scenario with "to-port", raw bytes
#                          (a character device, as a terminal would be)
#   port "zeltra.results": a tar of /results: for every scenario its exit
#                          code, standard error, standard output when that
#                          went to a file, TALVIREN.CFG as the run left it,
#                          and what its settings (below) record
/bin/busybox mkdir -p /bin /proc /sys /dev /tmp
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t securityfs securityfs /sys/kernel/security 2>/dev/null
# zeltra keeps its lock and journal under /run, a tmpfs as on a booted system.
/bin/busybox mkdir -p /run
mount -t tmpfs -o mode=0755 tmpfs /run

for module in $(cat /modules/order); do
  [ -f /modules/$module.ko ] && insmod /modules/$module.ko
done

# The virtio ports appear once the driver has probed the device and QEMU has
# answered it, which a loaded host can hold up for seconds; the bound (60 s)
# only ends a guest whose port never comes.
port_named() {
  for _ in $(seq 1200); do
    for dir in /sys/class/virtio-ports/*; do
      if [ "$(cat $dir/name 2>/dev/null)" = "$1" ]; then
        echo /dev/${dir##*/}
        return 0
      fi
    done
    usleep 50000
  done
  return 1
}
report_port=$(port_named zeltra.report)
results_port=$(port_named zeltra.results)
# From here on what the shell and its commands print goes to the console log,
# and no scenario inherits the kernel's console as a standard descriptor.
exec </dev/null >/dev/hvc0 2>&1
log() { echo "guest: [$(cut -d' ' -f1 /proc/uptime) s] $*"; }
log "report on $report_port, results on $results_port"

# The getty of the scenarios that name a line: started once, before the
# first of them, and left running. It counts as started once it waits for a
# login name: blocked in read (system call 0) with the line as its input. The
# bound (60 s) only ends a guest whose getty never gets there.
getty_pid=
getty_line=
start_getty() {
  if [ -n "$getty_pid" ] && [ "$getty_line" = "$1" ] && kill -0 $getty_pid 2>/dev/null; then
    return 0
  fi
  getty_line=$1
  getty -L 115200 $getty_line vt100 &
  getty_pid=$!
  for _ in $(seq 1200); do
    if [ "$(cut -d' ' -f1 /proc/$getty_pid/syscall 2>/dev/null)" = 0 ] &&
       [ "$(readlink /proc/$getty_pid/fd/0)" = /dev/$getty_line ]; then
      log "getty $getty_pid waits on $getty_line"
      return 0
    fi
    usleep 50000
  done
  log "getty on $getty_line did not come up"
  return 1
}

# line_holder holding a line (see /scenarios/NAME/holder below); it counts as
# started once it says "ready". The bound (60 s) only ends a guest whose
# holder never gets there.
start_holder() {
  : >/tmp/holder-ready
  /line_holder "$1" "$2" >/tmp/holder-ready &
  holder_pid=$!
  for _ in $(seq 1200); do
    if [ "$(cat /tmp/holder-ready)" = ready ]; then
      log "line_holder $holder_pid holds $2 ($1)"
      return 0
    fi
    usleep 50000
  done
  log "line_holder on $2 ($1) did not get ready"
  return 1
}

# Hides each path given, a directory under an empty one, a file under an
# empty file; unhide takes them off again, the last first.
mkdir -p /tmp/hidden-dir
: >/tmp/hidden-file
hide() {
  for path in "$@"; do
    if [ -d $path ]; then
      mount --bind /tmp/hidden-dir $path
    else
      mount --bind /tmp/hidden-file $path
    fi
  done
}
unhide() {
  for path in $(echo "$@" | tr ' ' '\n' | tac); do
    umount $path
  done
}

# scenario NAME: runs zeltra in /work/NAME with the scenario's settings:
#   /scenarios/NAME/TALVIREN.CFG  copied into the working directory first
#   /scenarios/NAME/as            "nobody" to run without root
#   /scenarios/NAME/lockdown      the kernel is locked down first
#   /scenarios/NAME/to-port       standard output is the report port
#   /scenarios/NAME/program       the program to run instead of zeltra
#   /scenarios/NAME/args          its arguments
#   /scenarios/NAME/env           NAME=VALUE words for its environment; without
#                                 them it has PATH alone (no locale: CP866)
#   /scenarios/NAME/break         the program gets a console break as its port
#                                 work begins (break_in_port_work): the signal
#                                 named in the file (INT, TERM, HUP), or SIGINT
#   /scenarios/NAME/at-request    the break (or the hold) comes at the program's
#                                 N-th request for SCHED_FIFO instead of its
#                                 first (break_in_port_work --request N)
#   /scenarios/NAME/second        the program is held stopped at that point
#                                 (break_in_port_work --hold) while a second
#                                 zeltra, with the arguments in the file, runs
#                                 in /work/NAME/second with no TALVIREN.CFG;
#                                 then the first goes on. Its exit code,
#                                 standard error and output go to second-exit,
#                                 second-stderr, second-stdout, a TALVIREN.CFG
#                                 it left to second-TALVIREN.CFG; the first
#                                 run's pid reads FIRST there
#   /scenarios/NAME/then          zeltra runs again in the same folder once the
#                                 program has ended, with the arguments in the
#                                 file: then-exit, then-stderr, then-stdout;
#                                 with "state", the state between the two runs
#                                 goes to state-between
#   /scenarios/NAME/uart          "BASE LCR MCR IER DIVISOR" (hex): that UART
#                                 is set so first and put back afterwards
#   /scenarios/NAME/getty         a getty runs on the line it names (ttyS1);
#                                 its pid reads GETTY in standard error, and
#                                 results/NAME/getty says whether it outlived
#                                 the run
#   /scenarios/NAME/masks         "MASTER SLAVE": the interrupt masks are set
#                                 to these first and put back afterwards
#   /scenarios/NAME/state         both masks and the UARTs' registers are
#                                 recorded just before and just after the run
#                                 (results/NAME/state-before, state-after)
#   /scenarios/NAME/pic-writes    the run is marked in QEMU's trace: A5 and 5A
#                                 written to LPT1's data latch just before and
#                                 just after it (qemu-test.sh reads the
#                                 interrupt controllers' writes in between)
#   /scenarios/NAME/port-writes   the run is marked the same way (qemu-test.sh
#                                 reads every write to an I/O port in between)
#   /scenarios/NAME/hide          paths, one a line, hidden during the run: an
#                                 empty directory or an empty file is mounted
#                                 over each and taken off afterwards
#   /scenarios/NAME/holder        "MODE DEVICE": line_holder holds the line
#                                 so (thread, terminal, open) from before the
#                                 state is recorded to after the run; its pid
#                                 reads HOLDER in standard error
scenario() {
  name=$1
  settings=/scenarios/$name
  out=/results/$name
  mkdir -p /work/$name $out
  [ -f $settings/TALVIREN.CFG ] && cp $settings/TALVIREN.CFG /work/$name/
  if [ -f $settings/lockdown ]; then
    echo integrity >/sys/kernel/security/lockdown
    cat /sys/kernel/security/lockdown >$out/lockdown
  fi
  [ -f $settings/getty ] && start_getty "$(cat $settings/getty)"
  found_masks=
  if [ -f $settings/masks ]; then
    found_masks=$(/qemu_pc_facts masks)
    /qemu_pc_facts masks $(cat $settings/masks)
  fi
  found_uart=
  if [ -f $settings/uart ]; then
    uart_base=$(cut -d' ' -f1 $settings/uart)
    found_uart="$uart_base $(/qemu_pc_facts uart $uart_base)"
    /qemu_pc_facts uart $(cat $settings/uart)
  fi
  holder_pid=
  [ -f $settings/holder ] && start_holder $(cat $settings/holder)
  [ -f $settings/state ] && /qemu_pc_facts state >$out/state-before
  # No locale unless the scenario sets one.
  environment="env -i PATH=/bin"
  [ -f $settings/env ] && environment="$environment $(cat $settings/env)"
  # su from root asks no password; busybox's setpriv cannot change the user.
  run="sh -c"
  [ "$(cat $settings/as 2>/dev/null)" = nobody ] && run="su -s /bin/sh nobody -c"
  program=/zeltra
  [ -f $settings/program ] && program=/$(cat $settings/program)
  [ -f $settings/args ] && program="$program $(cat $settings/args)"
  chmod 0777 /work/$name
  cd /work/$name
  marked=
  [ -f $settings/pic-writes ] || [ -f $settings/port-writes ] && marked=1
  [ -n "$marked" ] && /qemu_pc_facts mark A5
  [ -f $settings/hide ] && hide $(cat $settings/hide)
  request=
  [ -f $settings/at-request ] && request="--request $(cat $settings/at-request)"
  if [ -f $settings/second ]; then
    second_run $program
  elif [ -f $settings/break ]; then
    signal=$(cat $settings/break)
    $environment /break_in_port_work ${signal:+--signal $signal} $request $program \
      >$out/stdout 2>$out/stderr
  elif [ -f $settings/to-port ]; then
    $environment $run "$program" >$report_port 2>$out/stderr
  else
    $environment $run "$program" >$out/stdout 2>$out/stderr
  fi
  echo $? >$out/exit
  if [ -f $settings/then ]; then
    [ -f $settings/state ] && /qemu_pc_facts state >$out/state-between
    $environment sh -c "/zeltra $(cat $settings/then)" >$out/then-stdout 2>$out/then-stderr
    echo $? >$out/then-exit
  fi
  [ -f $settings/hide ] && unhide $(cat $settings/hide)
  [ -n "$marked" ] && /qemu_pc_facts mark 5A
  cd /
  [ -f $settings/state ] && /qemu_pc_facts state >$out/state-after
  [ -n "$found_masks" ] && /qemu_pc_facts masks $found_masks
  [ -n "$found_uart" ] && /qemu_pc_facts uart $found_uart
  if [ -n "$holder_pid" ]; then
    kill $holder_pid
    wait $holder_pid 2>/dev/null
    sed -i "s/process $holder_pid (/process HOLDER (/g" $out/stderr
  fi
  if [ -f $settings/getty ]; then
    sed -i -e "s/process $getty_pid (/process GETTY (/g" -e "s/\([ (]\)$getty_pid getty/\1GETTY getty/g" \
      $out/stderr
    if kill -0 $getty_pid 2>/dev/null && [ "$(readlink /proc/$getty_pid/fd/0)" = /dev/$getty_line ]; then
      echo "getty on $getty_line: running" >$out/getty
    else
      echo "getty on $getty_line: gone" >$out/getty
    fi
  fi
  [ -f /work/$name/TALVIREN.CFG ] && cp /work/$name/TALVIREN.CFG $out/
  log "scenario $name: exit $(cat $out/exit)"
}

# second_run PROGRAM...: PROGRAM runs held at its port work (in the
# background, under break_in_port_work) while a second zeltra runs in
# /work/$name/second; then the first goes on to its end. The held run
# writes its pid to one FIFO once it is stopped and waits for the other to
# be opened and closed: no step here waits on time.
second_run() {
  mkdir -p /tmp/$name
  mkfifo /tmp/$name/ready /tmp/$name/go
  $environment /break_in_port_work $request --hold /tmp/$name/ready /tmp/$name/go "$@" \
    >$out/stdout 2>$out/stderr &
  tracer=$!
  first=$(cat /tmp/$name/ready)
  mkdir -p /work/$name/second
  chmod 0777 /work/$name/second
  (cd /work/$name/second &&
    $environment sh -c "/zeltra $(cat $settings/second)" >$out/second-stdout 2>$out/second-stderr)
  echo $? >$out/second-exit
  sed -i "s/pid $first\([^0-9]\)/pid FIRST\1/g" $out/second-stderr
  [ -f /work/$name/second/TALVIREN.CFG ] && cp /work/$name/second/TALVIREN.CFG $out/second-TALVIREN.CFG
  : >/tmp/$name/go
  wait $tracer
}

mkdir -p /results
for name in $(cat /scenarios/order); do
  scenario $name
done
echo done >/results/complete
tar -c -f $results_port results
sync
poweroff -f
