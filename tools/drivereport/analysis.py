"""One drive reduced to its numbers: the metrics of every scope (the whole
drive, each section, each marker span, each sign), the sign table and the
data-quality figures, as tidy rows."""
from __future__ import annotations

from dataclasses import dataclass, field

import numpy as np
import pandas as pd

from . import following, lanechange
from .drivelog import DriveLog, derive_columns
from .metrics import METRICS, Params, filtered_per_piece
from .world import World

QUALITY_DOCS = {
    "frames": ("count", "Lines of the drive log (frames simulated while the drive log ran)."),
    "frame_time_median": ("ms", "Median of the time-stamp differences of successive lines (time jumps left out)."),
    "frame_time_p99": ("ms", "99th percentile of those differences."),
    "frame_time_max": ("ms", "Longest of those differences."),
    "dropped_frames": ("count", "Frames longer than twice the median frame time (time jumps left out)."),
    "time_jumps": ("count", "Line intervals over 500 ms: the log's clock ran on while nothing was written "
                            "(the frozen free camera); their time counts for no metric."),
    "time_jump_total": ("s", "Total time of the time jumps."),
    "position_jumps": ("count", "Lines whose distance along the track or lateral offset moved farther than the car "
                                "could in the frame (1 m + 1.5 x speed x frame time): section jumps, back onto "
                                "the road, a car dropped at the free camera. Durations, reversals and the lane-change "
                                "task never run across them."),
    "lap_wraps": ("count", "Crossings of the start of a closed track (the distance wraps by the track length)."),
    "cut_off": ("0/1", "1 when the log's last line was cut off (the drive ended in a crash) and left out."),
}
# A drive whose frames were this slow, or dropped this often, is flagged in the report.
SLOW_FRAME_MS = 40.0
DROPPED_SHARE = 0.01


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

    @property
    def frame(self) -> pd.DataFrame:
        return self.log.frame

    def value(self, metric: str, scope: str = "whole", scope_id: str = "") -> float:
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


def scope_metrics(f: pd.DataFrame, p: Params, has_gap: bool) -> list[tuple[str, float, str]]:
    out = []
    for name, m in METRICS.items():
        if m.gap_only and not has_gap:
            continue
        out.append((name, m.func(f, p), m.unit))
    if has_gap:
        for name, value in following.response(f, p).items():
            out.append((name, value, following.FOLLOWING_METRICS[name].unit))
    return out


def marker_spans(f: pd.DataFrame) -> list[tuple[str, np.ndarray]]:
    """(scope id "M#k": the k-th span of marker M, line mask) of every stretch
    with one marker value other than 0."""
    marker = f["marker"].to_numpy()
    if not len(marker):
        return []
    change = np.concatenate([[True], marker[1:] != marker[:-1]])
    span = np.cumsum(change)
    out = []
    seen: dict[int, int] = {}
    for first in np.flatnonzero(change):
        m = int(marker[first])
        if m == 0:
            continue
        seen[m] = seen.get(m, 0) + 1
        out.append((f"{m}#{seen[m]}", span == span[first]))
    return out


def analyse_drive(name: str, log: DriveLog, world: World, p: Params, participant: str = "",
                  condition: str = "") -> DriveResult:
    f = derive_columns(log, world.track_length, world.track_closed)
    # Filtered once over each continuous piece; the scopes take their share.
    f["steer_f"] = filtered_per_piece(f, "steer", p.reversal_filter_hz)
    if log.has_gap:
        following.following_columns(f, p)
    r = DriveResult(name=name, path=log.path, participant=participant, condition=condition, log=log, world=world,
                    params=p)
    r.quality = quality_figures(f, log.cut_off)
    for metric, value in r.quality.items():
        r.rows.append(("whole", "", metric, value, QUALITY_DOCS[metric][0]))
    for metric, value, unit in scope_metrics(f, p, log.has_gap):
        r.rows.append(("whole", "", metric, value, unit))
    for section in sorted(f["section"].unique()):
        sel = f[f["section"] == section]
        for metric, value, unit in scope_metrics(sel, p, log.has_gap):
            r.rows.append(("section", str(int(section)), metric, value, unit))
    for span_id, mask in marker_spans(f):
        for metric, value, unit in scope_metrics(f[mask], p, log.has_gap):
            r.rows.append(("marker", span_id, metric, value, unit))
    # The simulator draws no signs in a lead-car drive.
    shown = not log.has_gap
    r.signs, r.paths = lanechange.sign_events(f, world.signs, p, shown)
    for metric, value in lanechange.sign_summary(r.signs).items():
        r.rows.append(("whole", "", metric, value, lanechange.SIGN_DOCS[metric][0]))
    for row in r.signs.to_dict("records"):
        sid = f"{row['sign']}#{row['pass']}"
        for metric, col, unit in (("mdev", "mdev_m", "m"), ("onset_dist", "onset_dist_m", "m"),
                                  ("onset_time", "onset_time_s", "s"), ("completion_dist", "completion_dist_m", "m"),
                                  ("completion_time", "completion_time_s", "s")):
            r.rows.append(("sign", sid, metric, float(row[col]), unit))
    if log.has_gap:
        r.lead = f["lead_v"].to_numpy()
    return r
