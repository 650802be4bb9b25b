#!/usr/bin/python3
"""drivereport timing: a 2-hour drive log (720,000 lines at 10 ms) reduced and
plotted, and a study folder of 20 drives run through the command.

    bench/drivereport_bench.py [BUILD_DIR]      (default build/release)

The logs are made here: laps of the sample world's track at about 60 km/h with
weaving, steering noise, lane changes, a lead car, marker spans and a few
slow frames; the sample world is made by the build's worldgen. Targets:
reduced < 5 s, plotted < 15 s, 20 drives < 60 s. Wall and CPU times are
printed: on a busy machine the CPU time tells what a quiet one would take.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

from drivereport import cli  # noqa: E402
from drivereport.analysis import analyse_drive  # noqa: E402
from drivereport.drivelog import HEADER_GAP, read_drive_log  # noqa: E402
from drivereport.metrics import Params  # noqa: E402
from drivereport.report import write_outputs  # noqa: E402
from drivereport.world import load_world  # noqa: E402


def synthetic_log(path: str, lines: int, seed: int, track_length: float = 3928.06) -> None:
    rng = np.random.default_rng(seed)
    t = np.arange(lines) * 0.01
    ft = np.full(lines, 10)
    ft[rng.integers(1, lines, lines // 500)] = 25  # a few slow frames
    time_ms = 1_797_000_000_000 + np.concatenate([[0], np.cumsum(ft[1:])])
    speed = 60.0 + 3.0 * np.sin(2 * np.pi * t / 40.0) + rng.normal(0, 0.3, lines)
    dist = np.mod(3778.0 + np.cumsum(speed / 3.6 * 0.01), track_length)
    lane_target = 2.4 * np.round(np.sin(2 * np.pi * t / 90.0) * 1.4)
    lat = lane_target + 0.3 * np.sin(2 * np.pi * t / 7.0) + rng.normal(0, 0.02, lines)
    steer = 1.5 * np.sin(2 * np.pi * t / 3.0) + rng.normal(0, 0.4, lines)
    section = 1 + (dist > 500) + (dist > 1567) + (dist > 2277) + (dist > 3531)
    marker = np.where(np.mod(t, 300.0) < 60.0, 3, 0)
    gap = 30.0 + 5.0 * np.sin(2 * np.pi * t / 40.0 - 0.5)
    with open(path, "w", newline="") as f:
        f.write(HEADER_GAP + "\r\n")
        cols = np.column_stack([time_ms, lat, dist, speed, steer, section, marker, gap])
        np.savetxt(f, cols, fmt=["%d", "%.2f", "%.2f", "%.1f", "%.1f", "%d", "%d", "%.2f"], delimiter="\t",
                   newline="\r\n")


def cpu() -> float:
    """CPU seconds of this process and its finished children (drive pages are
    drawn in worker processes; drivetest lists the signs)."""
    t = os.times()
    return t.user + t.system + t.children_user + t.children_system


def main() -> int:
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "release"))
    drivetest = os.path.join(build, "drivetest")
    load = open("/proc/loadavg").read().split()[:3]
    with tempfile.TemporaryDirectory() as tmp:
        world_dir = os.path.join(tmp, "world")
        subprocess.run([os.path.join(build, "tools", "worldgen"), world_dir], check=True, capture_output=True)
        world = load_world(world_dir, drivetest)

        long_log = os.path.join(tmp, "long.txt")
        synthetic_log(long_log, 720_000, 1)
        t0, c0 = time.perf_counter(), cpu()
        log = read_drive_log(long_log)
        r = analyse_drive("long", log, world, Params(max_speed_kmh=60.0, exceed_threshold_m=6.0, view_dist_m=50.0))
        reduced, reduced_cpu = time.perf_counter() - t0, cpu() - c0
        t0, c0 = time.perf_counter(), cpu()
        write_outputs([r], os.path.join(tmp, "long_out"))
        plotted, plotted_cpu = time.perf_counter() - t0, cpu() - c0
        print(f"2-hour log (720,000 lines, {len(r.signs)} sign passes): reduced in {reduced:.2f} s "
              f"({reduced_cpu:.2f} s CPU; target < 5), written and plotted in {plotted:.2f} s "
              f"({plotted_cpu:.2f} s CPU; target < 15)")

        study = os.path.join(tmp, "study")
        os.makedirs(study)
        for k in range(20):
            synthetic_log(os.path.join(study, f"P{k + 1:02d}.txt"), 90_000, 100 + k)  # 15-minute drives
        t0, c0 = time.perf_counter(), cpu()
        status = cli.main([study, "--world", world_dir, "--drivetest", drivetest, "--out", os.path.join(tmp, "out")])
        study_s, study_cpu = time.perf_counter() - t0, cpu() - c0
        print(f"study of 20 drives of 15 minutes (90,000 lines each): {study_s:.1f} s ({study_cpu:.1f} s CPU in "
              f"{os.cpu_count()} processes; target < 60), status {status}")
    print(f"load average at start: {' '.join(load)}; now: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
