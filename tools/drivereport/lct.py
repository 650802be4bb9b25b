"""The lane change test scored over its whole course, as the standard test
does: the normative path through every sign of the drive (basic model: one
lane-change start and length for everyone; adaptive model: each
participant's own, fitted to their baseline drives), and the lines where a
lane change is in progress, which SDLP within the lane leaves out.
"""
from __future__ import annotations

from dataclasses import dataclass

import numpy as np
import pandas as pd
from scipy import optimize

from .lanechange import lateral_speed
from .metrics import lane_centre, lane_of

# The adaptive model's search range: the change starts from the readable point
# up to this many reading distances past it, and lasts this long (m).
START_RANGE_VIEWS = 1.5
LENGTH_RANGE_M = (5.0, 100.0)


@dataclass
class Course:
    """The signs passed in a drive, as the normative path needs them: the line
    of each readable point, the readable point in dist_u, the lateral
    position the path comes from and the named lane's centre (m)."""
    line: np.ndarray
    readable_u: np.ndarray
    from_lat: np.ndarray
    to_lat: np.ndarray

    def __len__(self) -> int:
        return len(self.line)


def course_of(paths: list[dict], lat: np.ndarray) -> Course:
    """The course from a drive's sign passes (lanechange.sign_events' paths, in
    drive order): the path starts in the lane the car is in at the first
    readable point and goes from each named lane to the next."""
    if not paths:
        empty = np.array([], float)
        return Course(np.array([], int), empty, empty, empty)
    to_lat = lane_centre(np.array([ev["lane"] for ev in paths]))
    first = float(lane_centre(np.clip(lane_of(lat[paths[0]["ir"]:paths[0]["ir"] + 1]), 1, 5))[0])
    return Course(line=np.array([ev["ir"] for ev in paths]), readable_u=np.array([ev["readable_u"] for ev in paths]),
                  from_lat=np.concatenate([[first], to_lat[:-1]]), to_lat=to_lat)


def normative_course(du: np.ndarray, course: Course, start_m: float, length_m: float,
                     lines: np.ndarray | None = None) -> np.ndarray:
    """x_norm (m) for each line (or for the given line numbers, whose dist_u is
    du): before the first readable point NaN; from each sign's readable point
    on, the lane of the sign before, then a straight change of length_m
    starting start_m past the readable point, then the named lane, held until
    the next sign's readable point."""
    lines = np.arange(len(du)) if lines is None else lines
    x = np.full(len(du), np.nan)
    if not len(course):
        return x
    j = np.searchsorted(course.line, lines, "right") - 1
    ok = j >= 0
    j = j[ok]
    share = np.clip((du[ok] - course.readable_u[j] - start_m) / max(length_m, 1e-9), 0.0, 1.0)
    x[ok] = course.from_lat[j] + share * (course.to_lat[j] - course.from_lat[j])
    return x


def lane_change_active(f: pd.DataFrame, onset_speed: float) -> np.ndarray:
    """Lines of a lane change in progress: runs of lateral speed above the onset
    speed (within one continuous piece) during which the car crosses from one
    lane into another."""
    n = len(f)
    if n < 3:
        return np.zeros(n, bool)
    lat = f["lat"].to_numpy()
    piece = f["piece"].to_numpy()
    moving = np.abs(lateral_speed(lat, np.cumsum(f["w"].to_numpy()))) > onset_speed
    same = np.concatenate([[False], piece[1:] == piece[:-1]])
    lanes = lane_of(lat, off_road=True)
    crossing = np.concatenate([[False], lanes[1:] != lanes[:-1]]) & same
    run = np.cumsum(moving & ~np.concatenate([[False], moving[:-1] & same[1:]]))
    crosses = np.bincount(run[moving], weights=crossing[moving].astype(float), minlength=run.max() + 1) > 0
    return moving & crosses[run]


@dataclass
class Baseline:
    """One baseline drive's lines near its lane changes, for the fit."""
    du: np.ndarray
    lat: np.ndarray
    step: np.ndarray
    lines: np.ndarray
    course: Course


def baseline_of(f: pd.DataFrame, course: Course, view_dist: float) -> Baseline | None:
    """The lines whose normative position the start and length can change:
    from each readable point to the end of the longest change searched."""
    if not len(course):
        return None
    du = f["dist_u"].to_numpy()
    x = normative_course(du, course, 0.0, 1.0)
    j = np.searchsorted(course.line, np.arange(len(du)), "right") - 1
    past = du - course.readable_u[np.maximum(j, 0)]
    near = np.isfinite(x) & (past >= 0) & (past <= START_RANGE_VIEWS * view_dist + LENGTH_RANGE_M[1])
    lines = np.flatnonzero(near)
    return Baseline(du=du[lines], lat=f["lat"].to_numpy()[lines], step=f["step"].to_numpy()[lines], lines=lines,
                    course=course)


def fit_adaptive(drives: list[Baseline], view_dist: float) -> tuple[float, float]:
    """The lane-change start and length (m) that minimise the distance-weighted
    mean squared deviation from the normative path over the baseline drives:
    a grid over the search range, then refined by Nelder-Mead."""
    drives = [d for d in drives if d is not None and len(d.lines)]
    if not drives:
        return float("nan"), float("nan")
    total = sum(float(d.step.sum()) for d in drives)

    def cost(v) -> float:
        start, length = float(v[0]), float(v[1])
        if not (0.0 <= start <= START_RANGE_VIEWS * view_dist and LENGTH_RANGE_M[0] <= length <= LENGTH_RANGE_M[1]):
            return np.inf
        err = 0.0
        for d in drives:
            x = normative_course(d.du, d.course, start, length, d.lines)
            err += float(np.sum(d.step * (d.lat - x) ** 2))
        return err / max(total, 1e-9)

    starts = np.arange(0.0, START_RANGE_VIEWS * view_dist + 1e-9, 2.5)
    lengths = np.arange(LENGTH_RANGE_M[0], LENGTH_RANGE_M[1] + 1e-9, 2.5)
    grid = [(cost((s, ln)), s, ln) for s in starts for ln in lengths]
    _, s0, l0 = min(grid)
    best = optimize.minimize(cost, [s0, l0], method="Nelder-Mead",
                             options={"xatol": 0.01, "fatol": 1e-9, "initial_simplex": [[s0, l0], [s0 + 2, l0],
                                                                                         [s0, l0 + 2]]})
    return float(best.x[0]), float(best.x[1])
