"""Hand-made drive logs for the drivereport tests, and the package on the path."""
import os
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

from drivereport.drivelog import HEADER, HEADER_GAP  # noqa: E402
from drivereport.world import World  # noqa: E402


def log_text(time_ms, lat, dist, speed, steer, section=None, marker=None, gap=None) -> bytes:
    """A drive log as the simulator writes it: CR LF, tab-separated, its number formats."""
    n = len(time_ms)
    section = np.ones(n, int) if section is None else section
    marker = np.zeros(n, int) if marker is None else marker
    lines = [HEADER_GAP if gap is not None else HEADER]
    for k in range(n):
        line = f"{int(time_ms[k])}\t{lat[k]:.2f}\t{dist[k]:.2f}\t{speed[k]:.1f}\t{steer[k]:.1f}\t{int(section[k])}\t{int(marker[k])}"
        if gap is not None:
            line += f"\t{gap[k]:.2f}"
        lines.append(line)
    return ("\r\n".join(lines) + "\r\n").encode()


def straight_drive(seconds=60.0, frame_ms=10, speed_kmh=60.0, start=100.0, lat=None, steer=None, gap=None,
                   marker=None, section=None):
    """Columns of a drive at constant speed along a straight, one line per frame."""
    n = int(round(seconds * 1000 / frame_ms))
    t = np.arange(n) * frame_ms / 1000.0
    return dict(time_ms=1_700_000_000_000 + np.arange(n) * frame_ms,
                lat=np.zeros(n) if lat is None else lat(t),
                dist=start + speed_kmh / 3.6 * t,
                speed=np.full(n, speed_kmh), steer=np.zeros(n) if steer is None else steer(t),
                gap=None if gap is None else gap(t), marker=marker, section=section), t


@pytest.fixture
def write_log(tmp_path):
    def write(name="drive.txt", **columns):
        path = tmp_path / name
        path.write_bytes(log_text(**columns))
        return str(path)
    return write


def make_world(signs=(), track_length=4000.0, closed=True, view_dist=50.0, max_speed=60.0, warn=6.0):
    """A world as the sign listing gives it; signs: (distance, lane[, sichtbar])."""
    rows = [dict(sign=k + 1, object=k, type=f"Ql_schild_{s[1]}", lane=s[1], distance_m=s[0], lateral_m=0.0,
                 view_dist_m=view_dist, sichtbar=s[2] if len(s) > 2 else 1) for k, s in enumerate(signs)]
    settings = dict(track_length_m=track_length, track_closed=1.0 if closed else 0.0, max_speed_kmh=max_speed,
                    auto_dist_m=20.0, warn_distance_m=warn, view_dist_m=view_dist, lead_car=0.0)
    columns = ["sign", "object", "type", "lane", "distance_m", "lateral_m", "view_dist_m", "sichtbar"]
    return World(folder="(test world)", settings=settings, signs=pd.DataFrame(rows, columns=columns))


BIN = os.environ.get("DT_BIN_DIR", os.path.join(SOURCE, "build", "release"))
DRIVETEST = os.path.join(BIN, "drivetest")
WORLDGEN = os.path.join(BIN, "tools", "worldgen")
# Skipped only when run by hand without a build; scripts/test.sh sets DT_BIN_DIR,
# and then missing programs fail the tests.
needs_programs = pytest.mark.skipif("DT_BIN_DIR" not in os.environ and not os.access(DRIVETEST, os.X_OK),
                                    reason=f"drivetest and worldgen not built in {BIN} (set DT_BIN_DIR)")


@pytest.fixture(scope="session")
def sample_world(tmp_path_factory):
    if "DT_BIN_DIR" not in os.environ and not os.access(WORLDGEN, os.X_OK):
        pytest.skip(f"worldgen not built in {BIN}")
    world = tmp_path_factory.mktemp("world")
    subprocess.run([WORLDGEN, str(world)], check=True, capture_output=True)
    return world
