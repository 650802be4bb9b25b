"""One drive reduced to its numbers: the metrics of every scope (the whole
drive, each section, each marker, each region of interest, each sign), the
sign table and the data-quality figures, as tidy rows.

Sections and markers may be visited in several stretches (a section jump
back, the lead-in logged with the last section's number, a marker set twice).
Scope id `N` is the union of all stretches of section or marker N: every
metric is taken over the union, so durations, distances and counts are sums
over the stretches and means and SDs are taken over all their lines together.
Scope id `N#k` is the k-th stretch alone: given for every marker stretch, and
for a section's stretches when it has more than one.
"""
from __future__ import annotations

from dataclasses import dataclass, field

import numpy as np
import pandas as pd

from . import lanechange, lct, registry
from .drivelog import DriveLog, derive_columns
from .following import following_columns
from .metrics import Params, filtered_per_piece
from .registry import MARKER, ROI, SECTION, SIGN, WHOLE
from .world import World

# A drive whose frames were this slow, or dropped this often, is flagged in the report.
SLOW_FRAME_MS = 40.0
DROPPED_SHARE = 0.01
SIGN_ROW_METRICS = (("mdev", "mdev_m"), ("onset_dist", "onset_dist_m"), ("onset_time", "onset_time_s"),
                    ("completion_dist", "completion_dist_m"), ("completion_time", "completion_time_s"))


@dataclass
class DriveResult:
    name: str
    path: str
    participant: str
    condition: str
    log: DriveLog
    world: World
    params: Params
    rows: list[tuple[str, str, str, float, str]] = field(default_factory=list)  # scope, scope_id, metric, value, unit
    signs: pd.DataFrame | None = None
    paths: list[dict] = field(default_factory=list)
    quality: dict[str, float] = field(default_factory=dict)
    lead: np.ndarray | None = None
    # (scope, scope_id, line mask) of every stretch scope, for metrics added later.
    scopes: list[tuple[str, str, np.ndarray]] = field(default_factory=list)
    course: lct.Course | None = None

    @property
    def frame(self) -> pd.DataFrame:
        return self.log.frame

    def value(self, metric: str, scope: str = WHOLE, scope_id: str = "") -> float:
        for s, i, m, v, _ in self.rows:
            if s == scope and i == scope_id and m == metric:
                return v
        return float("nan")

    def quality_flags(self) -> list[str]:
        q = self.quality
        flags = []
        if q.get("frame_time_median", 0) > SLOW_FRAME_MS:
            flags.append(f"slow frames: median {q['frame_time_median']:.1f} ms")
        if q.get("frames", 0) and q.get("dropped_frames", 0) / q["frames"] > DROPPED_SHARE:
            flags.append(f"dropped frames: {int(q['dropped_frames'])} of {int(q['frames'])}")
        if q.get("cut_off"):
            flags.append("log cut off (crash)")
        if q.get("time_jumps"):
            flags.append(f"{int(q['time_jumps'])} time jumps ({q['time_jump_total']:.1f} s frozen)")
        if q.get("position_jumps"):
            flags.append(f"{int(q['position_jumps'])} position jumps")
        return flags

    def add_stretch_rows(self, only: tuple[str, ...] | None = None) -> None:
        """The rows of every stretch metric (or only the named ones) over every
        stretch scope."""
        for scope, sid, mask in self.scopes:
            sel = self.frame if mask is None else scope_frame(self.frame, mask)
            for metric, value, unit in registry.stretch_metrics(sel, self.params, scope, only):
                self.rows.append((scope, sid, metric, value, unit))


def quality_figures(f: pd.DataFrame, cut_off: bool) -> dict[str, float]:
    ft = f["ft"].to_numpy()[1:]
    tj = f["tjump"].to_numpy()[1:]
    frames = ft[~tj & np.isfinite(ft)]
    median = float(np.median(frames)) if len(frames) else float("nan")
    return {
        "frames": float(len(f)),
        "frame_time_median": median,
        "frame_time_p99": float(np.percentile(frames, 99)) if len(frames) else float("nan"),
        "frame_time_max": float(frames.max()) if len(frames) else float("nan"),
        "dropped_frames": float((frames > 2 * median).sum()) if len(frames) else 0.0,
        "time_jumps": float(tj.sum()),
        "time_jump_total": float(ft[tj].sum() / 1000.0),
        "position_jumps": float(f["pjump"].sum()),
        "lap_wraps": float(f["wrap"].sum()),
        "cut_off": 1.0 if cut_off else 0.0,
    }


def scope_frame(f: pd.DataFrame, mask: np.ndarray) -> pd.DataFrame:
    """The lines of a scope; where one of its stretches ends and the next
    begins, a new piece starts, so episodes and reversals never run across the
    lines left out."""
    idx = np.flatnonzero(mask)
    sel = f.iloc[idx]
    if len(idx) > 1:
        gap = np.concatenate([[0], (np.diff(idx) > 1).astype(int)])
        sel = sel.assign(piece=sel["piece"].to_numpy() + np.cumsum(gap) * (int(f["piece"].iloc[-1]) + 1))
    return sel


def stretches(values: np.ndarray) -> list[tuple[int, int, int]]:
    """(value, first line, end line) of every run of one value."""
    if not len(values):
        return []
    first = np.flatnonzero(np.concatenate([[True], values[1:] != values[:-1]]))
    end = np.concatenate([first[1:], [len(values)]])
    return [(int(values[a]), int(a), int(b)) for a, b in zip(first, end)]


def stretch_scopes(values: np.ndarray, scope: str, each_always: bool,
                   skip_zero: bool) -> list[tuple[str, str, np.ndarray]]:
    """The union scope `N` of each value and its stretches `N#k` (always, or
    only when there are several)."""
    runs: dict[int, list[tuple[int, int]]] = {}
    for v, a, b in stretches(values):
        if not (skip_zero and v == 0):
            runs.setdefault(v, []).append((a, b))
    out = []
    for v in sorted(runs):
        out.append((scope, str(v), values == v))
        if each_always or len(runs[v]) > 1:
            for k, (a, b) in enumerate(runs[v], start=1):
                mask = np.zeros(len(values), bool)
                mask[a:b] = True
                out.append((scope, f"{v}#{k}", mask))
    return out


def analyse_drive(name: str, log: DriveLog, world: World, p: Params, participant: str = "",
                  condition: str = "", rois=None) -> DriveResult:
    """rois: the regions of interest (roi.Region list), or None."""
    f = derive_columns(log, world.lap_length, world.track_closed)
    # Filtered once over each continuous piece; the scopes take their share.
    f["steer_f"] = filtered_per_piece(f, "steer", p.reversal_filter_hz)
    if log.has_gap:
        following_columns(f, p)
    r = DriveResult(name=name, path=log.path, participant=participant, condition=condition, log=log, world=world,
                    params=p)
    r.quality = quality_figures(f, log.cut_off)
    for metric, value in r.quality.items():
        r.rows.append((WHOLE, "", metric, value, registry.unit(metric)))
    # The simulator draws no signs in a lead-car drive.
    shown = not log.has_gap
    r.signs, r.paths = lanechange.sign_events(f, world.signs, p, shown, world.lap_length, world.track_closed)
    r.course = lct.course_of(r.paths if shown else [], f["lat"].to_numpy())
    if len(r.course):
        f["x_norm"] = lct.normative_course(f["dist_u"].to_numpy(), r.course, p.lct_start_m, p.lct_length_m)
    f["lc_active"] = lct.lane_change_active(f, p.onset_lat_speed_ms)
    r.scopes = [(WHOLE, "", None)]
    r.scopes += stretch_scopes(f["section"].to_numpy().astype(int), SECTION, each_always=False, skip_zero=False)
    r.scopes += stretch_scopes(f["marker"].to_numpy().astype(int), MARKER, each_always=True, skip_zero=True)
    for region in rois or []:
        r.scopes.append((ROI, region.name, region.mask(f, r.paths, log.path)))
    r.add_stretch_rows()
    for metric, value in lanechange.sign_summary(r.signs).items():
        r.rows.append((WHOLE, "", metric, value, registry.unit(metric)))
    for row in r.signs.to_dict("records"):
        sid = f"{row['sign']}#{row['pass']}"
        for metric, col in SIGN_ROW_METRICS:
            r.rows.append((SIGN, sid, metric, float(row[col]), registry.unit(metric)))
    if log.has_gap:
        r.lead = f["lead_v"].to_numpy()
    return r


def add_adaptive(results: list[DriveResult], baseline: str) -> dict[str, tuple[float, float]]:
    """lct_mdev_adaptive for every drive of every participant who has drives in
    the baseline condition: start and length fitted to those drives, then the
    metric over every stretch scope. Returns participant -> (start, length);
    drives of participants without a baseline drive get no such rows."""
    fits: dict[str, tuple[float, float]] = {}
    by_participant: dict[str, list[DriveResult]] = {}
    for r in results:
        by_participant.setdefault(r.participant, []).append(r)
    for who, drives in by_participant.items():
        base = [lct.baseline_of(r.frame, r.course, r.params.view_dist_m) for r in drives
                if r.condition == baseline and r.course is not None]
        start, length = lct.fit_adaptive(base, drives[0].params.view_dist_m)
        if not np.isfinite(start):
            continue
        fits[who] = (start, length)
        for r in drives:
            if r.course is None or not len(r.course):
                continue
            r.frame["x_norm_adaptive"] = lct.normative_course(r.frame["dist_u"].to_numpy(), r.course, start, length)
            r.add_stretch_rows(only=("lct_mdev_adaptive",))
    return fits
