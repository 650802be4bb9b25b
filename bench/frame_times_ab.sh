#!/usr/bin/env bash
# Compares two builds (or two settings of one build) with bench/frame_times.sh
# in alternating runs: A, B, A, B ... On a software renderer a machine's speed
# can drift by a third within minutes, so runs far apart in time compare the
# machine, not the program; pairs run back to back compare the program.
#
#   bench/frame_times_ab.sh BIN_A BIN_B [ROUNDS] [SECONDS]   (default 4 rounds of 15 s)
#
# BIN_A and BIN_B are build folders (build/release of two checkouts, say).
# DT_BENCH_ENV_A / DT_BENCH_ENV_B add environment to one side only (for
# example DT_BENCH_ENV_B=DRIVETEST_GL_PLAIN_SHADERS=1 with one build twice);
# DT_BENCH_CONFIG_A / DT_BENCH_CONFIG_B add [Display] lines to one side's
# Config.ini (DT_BENCH_CONFIG_A=GroundDetailPixels=0: full detail against the
# default).
# Prints each run's median wall and main-thread CPU ms, its p99 and the
# triangles drawn, then per round the ratio B / A of the medians (wall, and
# main-thread CPU, which a loaded machine blurs less) and their medians over
# the rounds.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BIN_A BIN_B [ROUNDS] [SECONDS]" >&2
  exit 2
fi
bin_a=$(realpath "$1")
bin_b=$(realpath "$2")
cd "$(dirname "$0")/.."
rounds=${3:-4}
seconds=${4:-15}
ratios=()
cpu_ratios=()
median_of() { sed -nE "s/^$1: (.* )?median ([0-9.]+) ms.*/\2/p"; }
for r in $(seq "$rounds"); do
  for side in A B; do
    if [ $side = A ]; then
      bin=$bin_a env_extra=${DT_BENCH_ENV_A:-} config_extra=${DT_BENCH_CONFIG_A:-}
    else
      bin=$bin_b env_extra=${DT_BENCH_ENV_B:-} config_extra=${DT_BENCH_CONFIG_B:-}
    fi
    out=$(DT_BIN=$bin DT_BENCH_SKIP_LAP=1 DT_BENCH_ENV="${DT_BENCH_ENV:-} $env_extra" \
          DT_BENCH_CONFIG="${DT_BENCH_CONFIG:-} $config_extra" bench/frame_times.sh "$seconds")
    wall=$(echo "$out" | median_of "frame-time log, wall")
    cpu=$(echo "$out" | median_of "frame-time log, main-thread CPU")
    p99=$(echo "$out" | sed -nE "s/^frame-time log, wall: .* p99 ([0-9.]+) ms.*/\1/p")
    tris=$(echo "$out" | sed -nE "s/^frame-time log, triangles drawn: median ([0-9]+).*/\1/p")
    echo "round $r $side: median wall ${wall:-?} ms (p99 ${p99:-?} ms), main-thread CPU ${cpu:-?} ms, triangles ${tris:-?}"
    if [ $side = A ]; then
      wall_a=$wall cpu_a=$cpu
    else
      ratios+=("$(python3 -c "print(f'{$wall / $wall_a:.3f}')")")
      cpu_ratios+=("$(python3 -c "print(f'{$cpu / $cpu_a:.3f}')")")
    fi
  done
  echo "round $r: B / A = ${ratios[-1]} (main-thread CPU ${cpu_ratios[-1]})"
done
python3 -c "
import statistics, sys
v = [float(x) for x in sys.argv[1:]]
print(f'B / A over {len(v)} rounds: median {statistics.median(v):.3f}, from {min(v):.3f} to {max(v):.3f}')
" "${ratios[@]}"
python3 -c "
import statistics, sys
v = [float(x) for x in sys.argv[1:]]
print(f'main-thread CPU B / A: median {statistics.median(v):.3f}, from {min(v):.3f} to {max(v):.3f}')
" "${cpu_ratios[@]}"
