"""Metrics over a stretch of a drive: each a function (frame, params) -> float
whose docstring gives its definition, formula, unit and SAE J2944 name; the
registry (registry.py) names them for metrics.csv, --list-metrics and the docs.

A frame is a slice of the derived frame table (drivelog.derive_columns). Time
averages weight each line by its frame's duration w (s), so a stretch of slow
frames counts for the time it lasted; the frozen time of a time jump counts
for nothing.
"""
from __future__ import annotations

from dataclasses import dataclass
from functools import lru_cache

import numpy as np
import pandas as pd
from scipy import signal

from .world import LANE_WIDTH_M, ROAD_LANES_HALF_WIDTH_M


@dataclass
class Params:
    exceed_threshold_m: float = 6.0   # lane exceedance beyond this |lateral| (default: Config.ini MaxValueX)
    max_speed_kmh: float = 0.0        # speed limit (Config.ini MaxSpeed); 0: none
    reversal_gap_deg: float = 2.0     # steering reversal gap size
    reversal_filter_hz: float = 0.6   # low-pass cut-off before the reversal count
    headway_min_speed_ms: float = 1.0  # below this own speed the time headway is not defined
    headway_short_s: float = 1.0      # time headway counted as short below this
    onset_lat_speed_ms: float = 0.3   # lateral speed towards the target lane that marks a lane-change onset
    mdev_offset_m: float = 10.0       # normative lane change: start after the sign becomes readable
    mdev_length_m: float = 30.0       # normative lane change: length along the track
    lct_start_m: float = 10.0         # lane change test course: change starts this far past the readable point
    lct_length_m: float = 30.0        # lane change test course: length of each change
    lead_speed_filter_hz: float = 1.0  # low-pass of the reconstructed lead-car speed
    view_dist_m: float = 50.0         # sign reading distance (Config.ini ViewDist)


def wmean(x: np.ndarray, w: np.ndarray) -> float:
    ok = np.isfinite(x) & (w > 0)
    if not ok.any():
        return float("nan")
    return float(np.average(x[ok], weights=w[ok]))


def wsd(x: np.ndarray, w: np.ndarray) -> float:
    ok = np.isfinite(x) & (w > 0)
    if not ok.any():
        return float("nan")
    m = np.average(x[ok], weights=w[ok])
    return float(np.sqrt(np.average((x[ok] - m) ** 2, weights=w[ok])))


def episodes(flag: np.ndarray, w: np.ndarray, piece: np.ndarray) -> tuple[int, float, float]:
    """Runs of consecutive flagged lines (a run ends at a new piece):
    count, total duration (s), longest duration (s)."""
    if not flag.any():
        return 0, 0.0, 0.0
    start = flag & ~np.concatenate([[False], flag[:-1] & (piece[1:] == piece[:-1])])
    run_id = np.cumsum(start)[flag]
    durations = np.bincount(run_id, weights=w[flag])[1:]
    return int(start.sum()), float(durations.sum()), float(durations.max())


def lane_of(lat: np.ndarray, off_road: bool = False) -> np.ndarray:
    """Lane 1 (left) ... 5 (right) whose centre is nearest to the lateral
    position (m); with off_road, 0 left of lane 1 and 6 right of lane 5."""
    lane = np.floor(lat / LANE_WIDTH_M + 0.5) + 3
    return np.clip(lane, 0, 6) if off_road else np.clip(lane, 1, 5)


def lane_centre(lane: np.ndarray) -> np.ndarray:
    return (np.asarray(lane, float) - 3) * LANE_WIDTH_M


# Lateral control ---------------------------------------------------------

def lateral_mean(f: pd.DataFrame, p: Params) -> float:
    """Mean lateral position: time-weighted mean of the lateral offset x from
    the centre line, sum(w x) / sum(w). m, positive right. SAE J2944: mean
    lateral position."""
    return wmean(f["lat"].to_numpy(), f["w"].to_numpy())


def sdlp(f: pd.DataFrame, p: Params) -> float:
    """Standard deviation of lateral position: sqrt(sum(w (x - mean)^2) / sum(w))
    of the lateral offset x. m. SAE J2944: SDLP (standard deviation of lane
    position, here about the track's centre line)."""
    return wsd(f["lat"].to_numpy(), f["w"].to_numpy())


def lane_centre_deviation(f: pd.DataFrame, p: Params) -> float:
    """Mean absolute deviation from the centre of the lane the car is in (the
    nearest of the five 2.4 m lanes): sum(w |x - c(lane)|) / sum(w). m."""
    lat = f["lat"].to_numpy()
    return wmean(np.abs(lat - lane_centre(lane_of(lat))), f["w"].to_numpy())


def _exceed(f: pd.DataFrame, p: Params) -> tuple[int, float, float]:
    flag = np.abs(f["lat"].to_numpy()) > p.exceed_threshold_m
    return episodes(flag, f["w"].to_numpy(), f["piece"].to_numpy())


def lane_exceedances(f: pd.DataFrame, p: Params) -> float:
    """Lane exceedances: number of episodes with |x| above the threshold
    (default Config.ini MaxValueX, where the warning sound starts). count.
    SAE J2944: lane exceedance (count)."""
    return float(_exceed(f, p)[0])


def lane_exceedance_time(f: pd.DataFrame, p: Params) -> float:
    """Total duration of the lane exceedances. s. SAE J2944: lane exceedance duration (total)."""
    return _exceed(f, p)[1]


def lane_exceedance_longest(f: pd.DataFrame, p: Params) -> float:
    """Duration of the longest lane exceedance. s."""
    return _exceed(f, p)[2]


def time_out_of_lanes(f: pd.DataFrame, p: Params) -> float:
    """Time outside the road's five lanes, |x| > 6.0 m (5 x 2.4 m / 2):
    sum of w over those lines. s."""
    out = np.abs(f["lat"].to_numpy()) > ROAD_LANES_HALF_WIDTH_M
    return float(f["w"].to_numpy()[out].sum())


# Speed ---------------------------------------------------------------------

def speed_mean(f: pd.DataFrame, p: Params) -> float:
    """Mean speed: sum(w v) / sum(w). km/h. SAE J2944: mean speed."""
    return wmean(f["speed"].to_numpy(), f["w"].to_numpy())


def speed_sd(f: pd.DataFrame, p: Params) -> float:
    """Standard deviation of speed: sqrt(sum(w (v - mean)^2) / sum(w)). km/h.
    SAE J2944: standard deviation of speed."""
    return wsd(f["speed"].to_numpy(), f["w"].to_numpy())


def speed_min(f: pd.DataFrame, p: Params) -> float:
    """Lowest speed. km/h."""
    return float(f["speed"].min()) if len(f) else float("nan")


def speed_max(f: pd.DataFrame, p: Params) -> float:
    """Highest speed. km/h."""
    return float(f["speed"].max()) if len(f) else float("nan")


def time_above_max_speed(f: pd.DataFrame, p: Params) -> float:
    """Time above the speed limit (Config.ini MaxSpeed): sum of w over lines
    with v > MaxSpeed (NaN when there is no limit). s."""
    if p.max_speed_kmh <= 0:
        return float("nan")
    above = f["speed"].to_numpy() > p.max_speed_kmh
    return float(f["w"].to_numpy()[above].sum())


# Steering ------------------------------------------------------------------

def steering_mean_abs(f: pd.DataFrame, p: Params) -> float:
    """Mean absolute steering angle: sum(w |a|) / sum(w). degrees."""
    return wmean(np.abs(f["steer"].to_numpy()), f["w"].to_numpy())


def steering_sd(f: pd.DataFrame, p: Params) -> float:
    """Standard deviation of the steering angle. degrees. SAE J2944: standard
    deviation of steering wheel angle (here the car's steering angle)."""
    return wsd(f["steer"].to_numpy(), f["w"].to_numpy())


def count_reversals(angle: np.ndarray, gap: float) -> int:
    """Reversals of a filtered angle with the gap method: its stationary points;
    from the lowest point so far, a rise of at least gap is one reversal (and
    the count goes on from that point); the same on the negated angle."""
    if len(angle) < 3:
        return 0
    d = np.diff(angle)
    nz = np.flatnonzero(d != 0)
    if len(nz) < 2:
        return 0
    # Stationary points: where the (non-zero) slope changes sign, plus both ends.
    s = np.sign(d[nz])
    turns = nz[1:][s[1:] != s[:-1]]
    points = angle[np.concatenate([[0], turns, [len(angle) - 1]])]
    total = 0
    for theta in (points, -points):
        k = theta[0]
        for value in theta[1:].tolist():
            if value - k >= gap:
                total += 1
                k = value
            elif value < k:
                k = value
    return total


def piece_bounds(pieces: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """Start and end (exclusive) index of each run of one piece number."""
    if not len(pieces):
        return np.array([], int), np.array([], int)
    starts = np.flatnonzero(np.concatenate([[True], pieces[1:] != pieces[:-1]]))
    return starts, np.concatenate([starts[1:], [len(pieces)]])


@lru_cache(maxsize=64)
def butter_lowpass(cutoff_hz: float, fs: float) -> tuple[np.ndarray, np.ndarray]:
    """2nd-order Butterworth low-pass coefficients."""
    return signal.butter(2, cutoff_hz, fs=fs)


def lowpass(x: np.ndarray, ft_ms: float, cutoff_hz: float) -> np.ndarray:
    """Zero-phase 2nd-order Butterworth low-pass of samples ft_ms apart
    (unchanged when too short or the cut-off is beyond the Nyquist frequency)."""
    if len(x) <= 15 or not np.isfinite(ft_ms) or ft_ms <= 0:
        return x
    fs = 1000.0 / ft_ms
    if cutoff_hz >= fs / 2:
        return x
    b, a = butter_lowpass(float(cutoff_hz), float(fs))
    return signal.filtfilt(b, a, x)


def filtered_per_piece(f: pd.DataFrame, column: str, cutoff_hz: float) -> np.ndarray:
    """A column low-pass filtered within each continuous piece, at the piece's
    median frame time."""
    x = f[column].to_numpy().astype(float)
    out = x.copy()
    ft = f["ft"].to_numpy()
    for a, b in zip(*piece_bounds(f["piece"].to_numpy())):
        if b - a > 15:
            out[a:b] = lowpass(x[a:b], float(np.nanmedian(ft[a + 1:b])), cutoff_hz)
    return out


def steering_reversals(f: pd.DataFrame, p: Params) -> int:
    """Reversals of the filtered steering angle (column steer_f, filtered per
    piece over the whole drive; the plain angle when absent), counted per piece."""
    angle = f["steer_f"].to_numpy() if "steer_f" in f else f["steer"].to_numpy()
    return sum(count_reversals(angle[a:b], p.reversal_gap_deg) for a, b in zip(*piece_bounds(f["piece"].to_numpy())))


def steering_reversal_rate(f: pd.DataFrame, p: Params) -> float:
    """Steering reversal rate: reversals per minute of the steering angle,
    low-pass filtered (2nd-order Butterworth, 0.6 Hz, both directions), counted
    as rises and falls between stationary points of at least the gap size
    (default 2 degrees); count / (sum(w) / 60). 1/min. SAE J2944: steering
    reversal rate (gap method)."""
    minutes = f["w"].sum() / 60.0
    if minutes <= 0:
        return float("nan")
    return steering_reversals(f, p) / minutes


# Car following ---------------------------------------------------------------

def _gap(f: pd.DataFrame) -> np.ndarray | None:
    return f["gap"].to_numpy() if "gap" in f else None


def gap_mean(f: pd.DataFrame, p: Params) -> float:
    """Mean gap to the lead car (bumper to bumper along the track): sum(w g) / sum(w).
    m. SAE J2944: mean following distance (gap)."""
    g = _gap(f)
    return float("nan") if g is None else wmean(g, f["w"].to_numpy())


def gap_sd(f: pd.DataFrame, p: Params) -> float:
    """Standard deviation of the gap. m."""
    g = _gap(f)
    return float("nan") if g is None else wsd(g, f["w"].to_numpy())


def gap_min(f: pd.DataFrame, p: Params) -> float:
    """Smallest gap. m. SAE J2944: minimum gap."""
    g = _gap(f)
    return float("nan") if g is None or not len(g) else float(np.nanmin(g))


def headway(f: pd.DataFrame, p: Params) -> np.ndarray | None:
    g = _gap(f)
    if g is None:
        return None
    v = f["v"].to_numpy()
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(v >= p.headway_min_speed_ms, g / v, np.nan)


def headway_mean(f: pd.DataFrame, p: Params) -> float:
    """Mean time headway, gap / own speed, h = g / v, over lines with v of at
    least 1 m/s: sum(w h) / sum(w). s. SAE J2944: time headway (mean)."""
    h = headway(f, p)
    return float("nan") if h is None else wmean(h, f["w"].to_numpy())


def headway_sd(f: pd.DataFrame, p: Params) -> float:
    """Standard deviation of the time headway. s."""
    h = headway(f, p)
    return float("nan") if h is None else wsd(h, f["w"].to_numpy())


def headway_min(f: pd.DataFrame, p: Params) -> float:
    """Shortest time headway. s. SAE J2944: minimum time headway."""
    h = headway(f, p)
    return float("nan") if h is None or not np.isfinite(h).any() else float(np.nanmin(h))


def time_headway_below_1s(f: pd.DataFrame, p: Params) -> float:
    """Time with a time headway below 1 s: sum of w over those lines. s."""
    h = headway(f, p)
    if h is None:
        return float("nan")
    with np.errstate(invalid="ignore"):
        short = h < p.headway_short_s
    return float(f["w"].to_numpy()[short].sum())


def duration(f: pd.DataFrame, p: Params) -> float:
    """Driving time: sum(w). s."""
    return float(f["w"].sum())


def distance(f: pd.DataFrame, p: Params) -> float:
    """Distance driven along the track: sum(dd), dd the along-track step from
    the line before to each line (column step; 0 across a position jump), so
    the distances of sections add up to the drive's. m."""
    return float(f["step"].sum())


# The lane change test over its whole course -----------------------------------

def lct_mdev(f: pd.DataFrame, p: Params) -> float:
    """Lane change test mean deviation: the mean over distance of |x - x_norm|
    over the whole course, sum(dd |x - x_norm|) / sum(dd), dd the distance of
    each line's step, x_norm the normative path (column x_norm: from the first
    sign's readable point, in the start lane, at each sign a straight lane
    change of --lct-length starting --lct-start past its readable point, then
    the named lane held until the next sign's change). m. ISO 26022 basic
    model MDEV."""
    if "x_norm" not in f:
        return float("nan")
    return wmean(np.abs(f["lat"].to_numpy() - f["x_norm"].to_numpy()), f["step"].to_numpy())


def lct_mdev_adaptive(f: pd.DataFrame, p: Params) -> float:
    """The same over the adaptive normative path (column x_norm_adaptive): its
    lane-change start and length fitted per participant to the participant's
    baseline drives (--baseline) by least squares. m. ISO 26022 adaptive model
    MDEV."""
    return wmean(np.abs(f["lat"].to_numpy() - f["x_norm_adaptive"].to_numpy()), f["step"].to_numpy())


def sdlp_lane(f: pd.DataFrame, p: Params) -> float:
    """SDLP within the lane: the standard deviation sqrt(sum(w (e - mean)^2) /
    sum(w)) of e = x - c(lane), c the centre of the lane the car is in, over
    the lines with no lane change in progress (column lc_active: a run of
    lateral speed above --onset-speed during which the car crosses into
    another lane). m. SAE J2944: SDLP (about the lane centre)."""
    lat = f["lat"].to_numpy()
    keep = ~f["lc_active"].to_numpy() if "lc_active" in f else np.ones(len(lat), bool)
    return wsd((lat - lane_centre(lane_of(lat)))[keep], f["w"].to_numpy()[keep])
