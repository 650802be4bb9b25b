"""What the scenario and the drive settings say, from the simulator itself.

`drivetest --list-signs`, run in the working directory of the drive, loads the
scenario with the simulator's own loader and prints a key,value block (track
length, lap length, closed, MaxSpeed, AutoDist, MaxValueX, ViewDist, the section starts of
Strecken.ini) and, after a blank line, one CSV row per sign: its place along
the track from the track lookup and the lane it names. No second reader of
the scenario or the settings files exists here.
"""
from __future__ import annotations

import io
import os
import shutil
import subprocess
from dataclasses import dataclass

import pandas as pd

from .errors import ReportError

# The five lanes of the road are the three-pylon gaps of a sign's pylon row:
# 2.4 m wide, lane 3 centred on the centre line, lane 1 on the left.
LANE_WIDTH_M = 2.4
LANES = 5
ROAD_LANES_HALF_WIDTH_M = LANE_WIDTH_M * LANES / 2


@dataclass
class World:
    folder: str
    settings: dict[str, float]
    signs: pd.DataFrame  # sign, object, type, lane, distance_m, lateral_m, view_dist_m, sichtbar

    @property
    def track_length(self) -> float:
        return self.settings["track_length_m"]

    @property
    def lap_length(self) -> float:
        """What the log's distance wraps by on a closed track: the track's
        points and the closing segment from the last back to the first
        (lap_length_m; track_length_m from a simulator that lists no lap)."""
        return float(self.settings.get("lap_length_m", self.settings["track_length_m"]))

    @property
    def track_closed(self) -> bool:
        return self.settings["track_closed"] != 0

    def section_starts(self) -> list[float]:
        return [self.settings.get(f"section_{k}_m", 0.0) for k in range(1, 11)]


def find_drivetest(explicit: str | None) -> str:
    """The simulator program: --drivetest, else DRIVEREPORT_DRIVETEST (set by
    the build's launcher), else drivetest on the PATH."""
    for candidate in (explicit, os.environ.get("DRIVEREPORT_DRIVETEST")):
        if candidate:
            if not os.access(candidate, os.X_OK):
                raise ReportError(f"{candidate}: the simulator program is not there (give --drivetest PATH)")
            return candidate
    found = shutil.which("drivetest")
    if not found:
        raise ReportError("drivetest: not found on the PATH (give --drivetest PATH)")
    return found


def parse_listing(text: str, source: str) -> tuple[dict[str, float], pd.DataFrame]:
    """The two blocks of the listing: settings and sign table."""
    settings_text, sep, signs_text = text.partition("\n\n")
    if not sep or not settings_text.startswith("key,value") or not signs_text.startswith("sign,"):
        raise ReportError(f"{source}: unreadable world: the sign listing has not the expected form")
    settings = {}
    for line in settings_text.splitlines()[1:]:
        key, _, value = line.partition(",")
        try:
            settings[key] = float(value)
        except ValueError:
            settings[key] = value
    signs = pd.read_csv(io.StringIO(signs_text))
    for key in ("track_length_m", "track_closed", "max_speed_kmh", "warn_distance_m", "view_dist_m"):
        if not isinstance(settings.get(key), float):
            raise ReportError(f"{source}: unreadable world: {key} missing in the sign listing")
    return settings, signs


def load_world(folder: str, drivetest: str) -> World:
    """Runs drivetest --list-signs in folder. ReportError when the folder is
    no working directory or the scenario cannot be loaded."""
    if not os.path.isdir(folder):
        raise ReportError(f"{folder}: unreadable world: not a folder")
    if not os.path.isdir(os.path.join(folder, "Scenarios")) and not os.path.isdir(os.path.join(folder, "scenarios")):
        raise ReportError(f"{folder}: unreadable world: no Scenarios folder (give the drive's working directory with --world DIR)")
    try:
        run = subprocess.run([drivetest, "--list-signs"], cwd=folder, capture_output=True, timeout=300)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise ReportError(f"{drivetest}: cannot run: {e}") from None
    if run.returncode != 0:
        last = run.stderr.decode("latin-1").strip().splitlines()[-1:] or ["(no message)"]
        raise ReportError(f"{folder}: unreadable world: the scenario does not load ({last[0]})")
    settings, signs = parse_listing(run.stdout.decode("latin-1"), folder)
    return World(folder=folder, settings=settings, signs=signs)
