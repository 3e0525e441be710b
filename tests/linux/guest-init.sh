#!/bin/busybox sh
# /init of the test guest: runs `zeltra` in the scenarios under /scenarios,
# hands the results out through two virtio serial ports and powers off.
#
#   port "zeltra.report":  standard output of the scenario with "to-port", raw bytes
#                          (a character device, as a terminal would be)
#   port "zeltra.results": a tar of /results: for every scenario its exit
#                          code, standard error, standard output when that
#                          went to a file, and TALVIREN.CFG as the run left it
/bin/busybox mkdir -p /bin /proc /sys /dev /tmp
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t securityfs securityfs /sys/kernel/security 2>/dev/null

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
log() { echo "guest: [$(cut -d' ' -f1 /proc/uptime) s] $*" >/dev/hvc0; }
log "report on $report_port, results on $results_port"

# scenario NAME: runs zeltra in /work/NAME with the scenario's settings:
#   /scenarios/NAME/TALVIREN.CFG  copied into the working directory first
#   /scenarios/NAME/as            "nobody" to run without root
#   /scenarios/NAME/lockdown      the kernel is locked down first
#   /scenarios/NAME/to-port       standard output is the report port
#   /scenarios/NAME/program       the program to run instead of zeltra
#   /scenarios/NAME/args          its arguments
#   /scenarios/NAME/break         the program gets SIGINT, the console break,
#                                 as its port work begins (break_in_port_work)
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
  # su from root asks no password; busybox's setpriv cannot change the user.
  run="sh -c"
  [ "$(cat $settings/as 2>/dev/null)" = nobody ] && run="su -s /bin/sh nobody -c"
  program=/zeltra
  [ -f $settings/program ] && program=/$(cat $settings/program)
  [ -f $settings/args ] && program="$program $(cat $settings/args)"
  chmod 0777 /work/$name
  cd /work/$name
  if [ -f $settings/break ]; then
    /break_in_port_work $program >$out/stdout 2>$out/stderr
  elif [ -f $settings/to-port ]; then
    $run "$program" >$report_port 2>$out/stderr
  else
    $run "$program" >$out/stdout 2>$out/stderr
  fi
  echo $? >$out/exit
  cd /
  [ -f /work/$name/TALVIREN.CFG ] && cp /work/$name/TALVIREN.CFG $out/
  log "scenario $name: exit $(cat $out/exit)"
}

mkdir -p /results
for name in $(cat /scenarios/order); do
  scenario $name
done
echo done >/results/complete
tar -c -f $results_port results
sync
poweroff -f
