#!/usr/bin/env bash
# Frame times of the whole program on this machine's OpenGL: drivetest in a
# window under Xvfb (800 x 600), the sample world, chase camera with the lead
# car, real clock; the driver pulls away and drives the long straight. Prints
# the median, 99th percentile (after the first second) and worst frame from the
# drive log's time steps, and from the frame-time log (wall and main-thread CPU
# ms per frame); then the driver's-eye lap of scene_bench.
#
#   bench/frame_times.sh [SECONDS]     (default 20; build/release must be built)
#
# Extra environment: DT_BIN (default build/release), DT_BENCH_SKIP_LAP=1 to
# leave the lap out, DT_BENCH_CONFIG="Key=Value ..." lines added to [Display]
# (for example "Multisample=4"; "GroundDetailPixels=N" also reaches the lap),
# DT_BENCH_ENV="VAR=value ..." passed to drivetest. Frame times on a software
# renderer depend on every other process on the machine: the load average is
# printed with the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bin=${DT_BIN:-$top/build/release}
seconds=${1:-20}
work=$(mktemp -d /tmp/dt_frame_times_XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bin/tools/worldgen" "$work/world" >/dev/null
cd "$work/world"
sed -i -e 's/^FuehrAuto=0/FuehrAuto=1/' -e 's/^Camera=0/Camera=1/' Config.ini
lap_env=""
for line in ${DT_BENCH_CONFIG:-}; do
  sed -i "s/^\[Display\]\r\$/[Display]\r\n$line\r/" Config.ini
  case "$line" in GroundDetailPixels=*) lap_env="DT_GROUND_DETAIL_PIXELS=${line#*=}" ;; esac
done
cat >drive.txt <<EOF
frame 2 keydown 0x2A
frame 4 keyup 0x2A
frame 5 keydown 0xC8
ms $((seconds * 1000)) keydown 0x01
EOF

echo "load before: $(cat /proc/loadavg)"
env SDL_AUDIODRIVER=dummy MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 \
  DRIVETEST_FRAME_LOG="$work/frames.txt" ${DT_BENCH_ENV:-} \
  xvfb-run -a -s "-screen 0 800x600x24" "$bin/drivetest" --windowed --script drive.txt >"$work/out.txt" 2>&1 || {
  cat "$work/out.txt"
  exit 1
}
echo "load after:  $(cat /proc/loadavg)"
grep -i "multisampl" "$work/out.txt" || true
log=$(ls [0-9]*_[0-9]*.txt | head -n 1)

python3 - "$log" "$work/frames.txt" <<'EOF'
import sys

def pct(v, p):
    s = sorted(v)
    return s[min(len(s) - 1, int(p * (len(s) - 1) + 0.5))] if s else float("nan")

def report(name, steps):
    # Frames after the first second of the drive.
    t, later = 0.0, []
    for s in steps:
        t += s
        if t > 1000.0:
            later.append(s)
    if not later:
        print(f"{name}: no frames")
        return
    med = pct(later, 0.5)
    print(f"{name}: frames {len(later)}  median {med:.1f} ms ({1000 / med:.0f} fps)  "
          f"p99 {pct(later, 0.99):.1f} ms ({pct(later, 0.99) / med:.2f} x median)  worst {max(later):.1f} ms")

times = []
with open(sys.argv[1], newline="") as f:
    for line in f.read().split("\r\n")[1:]:
        if line:
            times.append(int(line.split("\t")[0]))
report("drive log time steps", [b - a for a, b in zip(times, times[1:])])

try:
    wall, cpu, tris = [], [], []
    with open(sys.argv[2]) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[0].isdigit():
                wall.append(float(parts[1]))
                cpu.append(float(parts[2]))
                if len(parts) >= 4:
                    tris.append(int(parts[3]))
    if wall:
        report("frame-time log, wall", wall)
        t, later = 0.0, []
        for w, c in zip(wall, cpu):
            t += w
            if t > 1000.0:
                later.append(c)
        print(f"frame-time log, main-thread CPU: median {pct(later, 0.5):.1f} ms  p99 {pct(later, 0.99):.1f} ms  "
              f"worst {max(later):.1f} ms")
        if tris:
            print(f"frame-time log, triangles drawn: median {pct(tris, 0.5):.0f}  largest {max(tris)}")
except FileNotFoundError:
    pass
EOF

if [ "${DT_BENCH_SKIP_LAP:-0}" != 1 ] && [ -x "$bin/bench/scene_bench" ]; then
  echo "driver's-eye lap (scene_bench), load before: $(cat /proc/loadavg)"
  env MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 ${DT_BENCH_ENV:-} $lap_env \
    xvfb-run -a -s "-screen 0 800x600x24" "$bin/bench/scene_bench" 2>&1 |
    tr ' ' '\n' | grep -E "^(frames|median_ms|p90_ms|p99_ms|worst_ms|worst_after_3_ms|fps_median|triangles_median)=" | tr '\n' ' '
  echo
fi
