#!/bin/sh
# Soak drive: a long headless drive of the sample world with the lead car, the
# automatic follow and the record stream to driverec, watching the program's
# memory. Reports the log lines, the records driverec wrote, and the resident
# memory (now and peak) at one minute of drive time and at the end.
#
#   bench/soak_drive.sh [BUILD_DIR] [FRAMES]
#
# BUILD_DIR defaults to build/release, FRAMES to 720000 (2 hours of drive time
# at 10 ms frames on the virtual clock; the drive runs as fast as the machine
# allows). Exit status 1 when a program failed, a count does not match or the
# peak memory grew by more than 1 % after the first minute.
set -eu

build=$(cd "${1:-build/release}" && pwd)
frames=${2:-720000}
minute_frames=6000   # one minute of drive time at 10 ms frames

work=$(mktemp -d /tmp/dt_soak_XXXXXX)
rec_pid=
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/worldgen" "$work/w" >/dev/null
cd "$work/w"

# A free port on 127.0.0.1: bind port 0 and read what the system chose.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The lead car on, the driver's car following it by itself, the stream on.
sed -i -e 's/^FuehrAuto=0/FuehrAuto=1/' -e 's/^AutoFuehr=0/AutoFuehr=1/' -e "s/^Port=0/Port=$port/" Config.ini
# The driver holds the accelerator; the automatic follow keeps the gap.
printf 'frame 1 keydown 0xC8\n' >drive.txt

"$build/tools/driverec" "$port" records.txt 2>driverec.err &
rec_pid=$!
# Wait until driverec listens (state 0A in /proc/net/tcp); a test connection
# would take its one slot.
hexport=$(printf '%04X' "$port")
i=0
until awk -v p=":$hexport" '$2 ~ p"$" && $4 == "0A" {found=1} END {exit !found}' /proc/net/tcp; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "driverec does not listen on $port" >&2; exit 1; }
  sleep 0.1
done

start=$(date +%s)
"$build/drivetest" --headless --fixed-frame-ms 10 --frames "$frames" --script drive.txt >debug.txt 2>&1 &
sim_pid=$!

# Resident memory of the running program in kB: current (VmRSS) and peak (VmHWM).
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$sim_pid/status" 2>/dev/null || echo 0; }
hwm() { awk '/^VmHWM:/ {print $2}' "/proc/$sim_pid/status" 2>/dev/null || echo 0; }
lines() { cat [0-9][0-9][0-9][0-9][0-9][0-9]_[0-9][0-9][0-9][0-9][0-9][0-9].txt 2>/dev/null | wc -l; }

minute_rss=0 minute_hwm=0 end_rss=0 end_hwm=0
while kill -0 "$sim_pid" 2>/dev/null; do
  r=$(rss) h=$(hwm)
  # The file reaches the system once per second of drive time, so its line
  # count tells the drive time to within a second.
  if [ "$minute_hwm" = 0 ] && [ "$(lines)" -gt "$minute_frames" ]; then
    minute_rss=$r minute_hwm=$h
  fi
  [ "${r:-0}" -gt 0 ] && end_rss=$r
  [ "${h:-0}" -gt 0 ] && end_hwm=$h
  sleep 0.5
done
set +e
wait "$sim_pid"
sim_status=$?
sim_pid=
wait "$rec_pid"
rec_status=$?
rec_pid=
set -e
seconds=$(( $(date +%s) - start ))

log_lines=$(( $(lines) - 1 ))   # without the header
records=$(wc -l <records.txt)
echo "frames:           $frames ($seconds s, load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "drivetest:        exit $sim_status"
echo "driverec:         exit $rec_status: $(tail -n 1 driverec.err)"
echo "log lines:        $log_lines"
echo "records:          $records"
echo "memory, minute 1: rss $minute_rss kB, peak $minute_hwm kB"
echo "memory, end:      rss $end_rss kB, peak $end_hwm kB (last sample before the teardown)"
grep -v -e '^--- Memory' -e '^Loading' debug.txt | grep -i -e 'logging' -e 'drive log' -e 'signal' || true

status=0
[ "$sim_status" = 0 ] && [ "$rec_status" = 0 ] || status=1
[ "$log_lines" = "$frames" ] && [ "$records" = "$frames" ] || { echo "lines or records missing" >&2; status=1; }
if [ "$minute_hwm" -gt 0 ] && [ $(( end_hwm * 100 )) -gt $(( minute_hwm * 101 )) ]; then
  echo "peak memory grew by more than 1 % after the first minute" >&2
  status=1
fi
exit $status
