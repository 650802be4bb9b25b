"""The one table of metrics: a record per metric with its name, unit, the
scopes it is given for, its definition and (for metrics over a stretch of
frames) its function. metrics.csv, `drivereport --list-metrics` and the
analysis manual's table all come from it.

Scopes: `whole` (the drive), `section`, `marker`, `roi` (stretches of frames:
every metric with a function is taken over each of them) and `sign` (one pass
of a lane sign). Metrics without a function are computed once per drive
(data quality, the sign outcomes) or per sign pass.
"""
from __future__ import annotations

from dataclasses import dataclass
from typing import Callable

import pandas as pd

from . import following, metrics as m
from .metrics import Params

WHOLE, SECTION, MARKER, ROI, SIGN = "whole", "section", "marker", "roi", "sign"
STRETCHES = (WHOLE, SECTION, MARKER, ROI)


@dataclass(frozen=True)
class Metric:
    name: str
    unit: str
    scopes: tuple[str, ...]
    doc: str
    # (frame, params) -> value, for the metrics over a stretch of frames.
    func: Callable[[pd.DataFrame, Params], float] | None = None
    # (frame, params) -> {name: value}: several metrics computed together.
    group: Callable[[pd.DataFrame, Params], dict[str, float]] | None = None
    # A column the metric needs (gap: lead-car drives only); absent: no row.
    needs: str | None = None


def _docstring(func) -> str:
    return " ".join((func.__doc__ or "").split())


def frame_metric(func, unit: str, needs: str | None = None, name: str | None = None) -> Metric:
    """A metric over any stretch of frames, defined by its function's docstring."""
    return Metric(name or func.__name__, unit, STRETCHES, _docstring(func), func=func, needs=needs)


def following_metric(name: str, unit: str, doc: str) -> Metric:
    return Metric(name, unit, STRETCHES, doc, group=following.response, needs="gap")


def drive_metric(name: str, unit: str, doc: str) -> Metric:
    return Metric(name, unit, (WHOLE,), doc)


def sign_metric(name: str, unit: str, doc: str, scopes: tuple[str, ...] = (SIGN,)) -> Metric:
    return Metric(name, unit, scopes, doc)


_ALL = [
    frame_metric(m.duration, "s"),
    frame_metric(m.distance, "m"),
    frame_metric(m.lateral_mean, "m"),
    frame_metric(m.sdlp, "m"),
    frame_metric(m.sdlp_lane, "m"),
    frame_metric(m.lane_centre_deviation, "m"),
    frame_metric(m.lane_exceedances, "count"),
    frame_metric(m.lane_exceedance_time, "s"),
    frame_metric(m.lane_exceedance_longest, "s"),
    frame_metric(m.time_out_of_lanes, "s"),
    frame_metric(m.speed_mean, "km/h"),
    frame_metric(m.speed_sd, "km/h"),
    frame_metric(m.speed_min, "km/h"),
    frame_metric(m.speed_max, "km/h"),
    frame_metric(m.time_above_max_speed, "s"),
    frame_metric(m.steering_mean_abs, "deg"),
    frame_metric(m.steering_sd, "deg"),
    frame_metric(m.steering_reversal_rate, "1/min"),
    frame_metric(m.gap_mean, "m", needs="gap"),
    frame_metric(m.gap_sd, "m", needs="gap"),
    frame_metric(m.gap_min, "m", needs="gap"),
    frame_metric(m.headway_mean, "s", needs="gap"),
    frame_metric(m.headway_sd, "s", needs="gap"),
    frame_metric(m.headway_min, "s", needs="gap"),
    frame_metric(m.time_headway_below_1s, "s", needs="gap"),
    following_metric("following_coherence", "1",
                     "Coherence between the lead car's speed x and the own speed y, |Pxy|^2 / (Pxx Pyy) (Welch, "
                     "102.4 s Hann windows on a 10 Hz grid), averaged over the band where the lead car's speed "
                     "spectrum Pxx reaches 10 % of its peak, weighted by Pxx. 0 ... 1."),
    following_metric("following_gain", "1",
                     "Gain (modulus) |Pxy / Pxx| of the own speed's response to the lead car's speed over the "
                     "same band, weighted by Pxx. 1 (m/s per m/s)."),
    following_metric("following_delay", "s",
                     "Delay from the phase: -arg(Pxy / Pxx) / (2 pi f) over the same band, weighted by Pxx. s."),
    following_metric("following_delay_xcorr", "s",
                     "Delay from cross-correlation: the lag (within 10 s) of the maximum of the cross-correlation "
                     "of the detrended speeds, refined by a parabola. s."),
    frame_metric(m.lct_mdev, "m", needs="x_norm"),
    frame_metric(m.lct_mdev_adaptive, "m", needs="x_norm_adaptive"),
    sign_metric("mdev", "m",
                "Mean deviation from the normative path (MDEV): per sign, the distance-weighted mean of "
                "|x - x_norm(d)| from the sign's readable point (s - ViewDist, along the lap on a closed track) "
                "to the sign, where x_norm stays on the start lane's centre for the offset (--mdev-offset, 10 m) "
                "and then runs straight to the named lane's centre over the lane-change length (--mdev-length, "
                "30 m); per drive the mean over the signs.", scopes=(WHOLE, SIGN)),
    sign_metric("onset_dist", "m",
                "Lane-change onset: distance from the readable point until the lateral speed towards the named "
                "lane first exceeds the onset speed (--onset-speed, 0.3 m/s)."),
    sign_metric("onset_time", "s", "Lane-change onset: time from the readable point to the onset."),
    sign_metric("completion_dist", "m",
                "Lane-change completion (outcomes right and late only): distance from the readable point until "
                "the car enters the named lane and stays in it for 1 s or until the next sign."),
    sign_metric("completion_time", "s", "Lane-change completion: time from the readable point to the completion."),
    drive_metric("lane_changes_right", "count", "Signs passed in the named lane (outcome right)."),
    drive_metric("late_changes", "count",
                 "Signs passed outside the named lane after leaving the start lane before the sign, with the "
                 "named lane entered (and held for 1 s or until the next sign) within one reading distance past "
                 "the sign (outcome late)."),
    drive_metric("lane_change_errors", "count",
                 "Signs passed in a lane that is neither the named one nor the lane the car was in when the sign "
                 "became readable, and not late (outcome wrong)."),
    drive_metric("missed_changes", "count",
                 "Signs passed still in the lane of the readable point, when that was not the named lane "
                 "(outcome missed)."),
    drive_metric("signs_passed", "count",
                 "Lane signs passed from at or before the readable point to the sign without a position jump."),
    drive_metric("frames", "count", "Lines of the drive log (frames simulated while the drive log ran)."),
    drive_metric("frame_time_median", "ms",
                 "Median of the time-stamp differences of successive lines (time jumps left out)."),
    drive_metric("frame_time_p99", "ms", "99th percentile of those differences."),
    drive_metric("frame_time_max", "ms", "Longest of those differences."),
    drive_metric("dropped_frames", "count", "Frames longer than twice the median frame time (time jumps left out)."),
    drive_metric("time_jumps", "count",
                 "Line intervals over 500 ms: the log's clock ran on while nothing was written (the frozen free "
                 "camera); their time counts for no metric."),
    drive_metric("time_jump_total", "s", "Total time of the time jumps."),
    drive_metric("position_jumps", "count",
                 "Lines whose distance along the track or lateral offset moved farther than the car could in the "
                 "frame (1 m + 1.5 x speed x frame time): section jumps, back onto the road, a car dropped at the "
                 "free camera. Durations, reversals and the lane-change task never run across them."),
    drive_metric("lap_wraps", "count", "Crossings of the start of a closed track (the distance wraps by the track length)."),
    drive_metric("cut_off", "0/1", "1 when the log's last line was cut off (the drive ended in a crash) and left out."),
]
REGISTRY: dict[str, Metric] = {x.name: x for x in _ALL}
assert len(REGISTRY) == len(_ALL), "a metric name is registered twice"
QUALITY = ("frames", "frame_time_median", "frame_time_p99", "frame_time_max", "dropped_frames", "time_jumps",
           "time_jump_total", "position_jumps", "lap_wraps", "cut_off")
COUNT_UNITS = ("count", "0/1")


def unit(name: str) -> str:
    return REGISTRY[name].unit


def is_count(name: str) -> bool:
    x = REGISTRY.get(name)
    return x is not None and x.unit in COUNT_UNITS


def stretch_metrics(f: pd.DataFrame, p: Params, scope: str,
                    only: tuple[str, ...] | None = None) -> list[tuple[str, float, str]]:
    """(name, value, unit) of every metric of a stretch scope (or only the named
    ones) whose columns the frame has; the metrics of a group computed once."""
    out = []
    groups: dict[int, dict[str, float]] = {}
    for x in _ALL:
        if scope not in x.scopes or (x.func is None and x.group is None) or (only and x.name not in only):
            continue
        if x.needs is not None and x.needs not in f:
            continue
        if x.group is not None:
            if id(x.group) not in groups:
                groups[id(x.group)] = x.group(f, p)
            values = groups[id(x.group)]
            out.append((x.name, values[x.name], x.unit))
        else:
            out.append((x.name, float(x.func(f, p)), x.unit))
    return out


def list_text() -> str:
    """`drivereport --list-metrics`: one line per metric."""
    return "\n".join(f"{x.name} [{x.unit}] ({', '.join(x.scopes)}): {x.doc}" for x in _ALL)


def markdown_table() -> str:
    """The analysis manual's table of every metric."""
    rows = ["| metric | unit | scopes | definition |", "|---|---|---|---|"]
    for x in _ALL:
        rows.append(f"| `{x.name}` | {x.unit} | {', '.join(x.scopes)} | {x.doc.replace('|', '&#124;')} |")
    return "\n".join(rows)
