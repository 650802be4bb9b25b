"""Reading one drive log into a frame table, and the continuity of the drive.

A drive log is a comma-separated header line and one tab-separated line per
simulated frame, CR LF: time (ms since 1970, UTC), lateral offset from the
centre line (m, positive right), distance along the track (m), speed (km/h),
steering angle (degrees, positive right), section, marker, and with a lead
car the gap to it (m).
"""
from __future__ import annotations

import io
import os
import re
from dataclasses import dataclass, field

import numpy as np
import pandas as pd

from .errors import ReportError

HEADER = "Zeit in ms(GMT),Xpos,Ypos,Geschw in KmH,Lenk in Grad,Strecke,Marker"
HEADER_GAP = HEADER + ",Abstand"
COLUMNS = ["time_ms", "lat", "dist", "speed", "steer", "section", "marker"]

# A line interval longer than this is no frame: the log's clock ran on while
# nothing was written (the frozen free camera).
TIME_JUMP_MS = 500.0
# Along-track and lateral motion a car can make in one frame: its own travel
# (speed x frame time) and a margin for the centre line's curvature and the
# 0.01 m rounding of the log. Anything beyond is a jump (section jump,
# back onto the road, a car dropped at the free camera).
JUMP_MARGIN_M = 1.0
JUMP_TRAVEL_FACTOR = 1.5


@dataclass
class DriveLog:
    path: str
    frame: pd.DataFrame  # one row per log line, see derive_columns
    has_gap: bool
    cut_off: bool  # the last line was cut off (crash) and left out
    warnings: list[str] = field(default_factory=list)


def read_drive_log(path: str) -> DriveLog:
    """Reads a drive log. Raises ReportError naming the file and line when it
    is not a drive log, its header is unknown, or a line has other columns
    than the header or a field that is not a number."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise ReportError(f"{path}: cannot read: {e.strerror}") from None
    first_end = data.find(b"\n")
    header = (data if first_end < 0 else data[:first_end]).rstrip(b"\r").decode("latin-1")
    if header == HEADER:
        has_gap = False
    elif header == HEADER_GAP:
        has_gap = True
    elif header.startswith("Zeit in ms(GMT),"):
        raise ReportError(f"{path}:1: bad header: {header[:120]!r}")
    else:
        raise ReportError(f"{path}:1: not a drive log (the first line is not a drive log header)")
    warnings = []
    body = data[first_end + 1:] if first_end >= 0 else b""
    cut_off = False
    if body and not body.endswith(b"\n"):
        # A crash cut the last line: keep every whole line before it.
        cut_off = True
        lines_before = body.count(b"\n")
        body = body[: body.rfind(b"\n") + 1] if lines_before else b""
        warnings.append(f"{path}:{lines_before + 2}: the last line is cut off (crash?); read up to line {lines_before + 1}")
    names = COLUMNS + (["gap"] if has_gap else [])
    expected = len(names)
    if not body:
        frame = pd.DataFrame({n: pd.Series(dtype=float) for n in names})
    else:
        try:
            frame = pd.read_csv(io.BytesIO(body), sep="\t", header=None, skip_blank_lines=False, engine="c")
        except pd.errors.ParserError as e:
            # A line with more fields than the first data line.
            m = re.search(r"Expected \d+ fields in line (\d+), saw (\d+)", str(e))
            if not m:
                raise ReportError(f"{path}: unreadable lines: {e}") from None
            more = "more" if int(m.group(2)) > expected else "fewer"
            raise ReportError(f"{path}:{int(m.group(1)) + 1}: mixed columns: {more} than the header's "
                              f"{expected} fields") from None
        if frame.shape[1] < expected:
            raise ReportError(f"{path}:2: mixed columns: fewer than the header's {expected} fields")
        frame.columns = names + [f"extra{k}" for k in range(frame.shape[1] - expected)]
        check_fields(path, frame, names, expected)
        frame = frame[names].astype(float)
    return DriveLog(path=path, frame=frame, has_gap=has_gap, cut_off=cut_off, warnings=warnings)


def check_fields(path: str, frame: pd.DataFrame, names: list[str], expected: int) -> None:
    """Every line has exactly the header's columns, each a number."""
    extra = frame[[c for c in frame.columns if c.startswith("extra")]].notna().any(axis=1).to_numpy()
    if extra.any():
        line = int(np.argmax(extra)) + 2
        raise ReportError(f"{path}:{line}: mixed columns: more than the header's {expected} fields")
    for n in names:
        col = frame[n]
        if col.dtype.kind not in "if":
            numbers = pd.to_numeric(col, errors="coerce")
            bad = (numbers.isna() & col.notna()).to_numpy()
            if bad.any():
                line = int(np.argmax(bad)) + 2
                raise ReportError(f"{path}:{line}: field {n!r} is not a number: {str(col.iloc[line - 2])[:40]!r}")
            frame[n] = numbers
        missing = frame[n].isna().to_numpy()
        if missing.any():
            line = int(np.argmax(missing)) + 2
            raise ReportError(f"{path}:{line}: mixed columns: fewer than the header's {expected} fields")


def derive_columns(log: DriveLog, track_length: float, track_closed: bool) -> pd.DataFrame:
    """Adds the columns every metric reads, in place, and returns the frame:

    t       s since the first line
    ft      ms, the frame's duration (time since the previous line; NaN on the first)
    w       s, the frame's weight in time averages: its duration, the median for
            the first line and for a line after a time jump (the frozen time is
            no driving)
    tjump   a time jump precedes this line
    pjump   a position jump precedes this line (not a lap wrap)
    wrap    a lap wrap precedes this line (closed track, across the start)
    piece   number of the continuous stretch of driving (a new one after every
            position jump and lap wrap)
    lap     laps completed before this line
    dist_u  m, distance along the track counted on across lap wraps and
            continuing over position jumps (for plotting)
    step    m, the along-track distance from the line before (0 on the first
            line and across a position jump): each step belongs to the line
            it ends on, so the distances of the scopes add up
    v       m/s, speed
    """
    f = log.frame
    n = len(f)
    time_ms = f["time_ms"].to_numpy()
    ft = np.empty(n)
    ft[:1] = np.nan
    ft[1:] = np.diff(time_ms)
    median = float(np.nanmedian(ft[1:])) if n > 1 else np.nan
    tjump = np.zeros(n, bool)
    tjump[1:] = ft[1:] > TIME_JUMP_MS
    w = ft / 1000.0
    fill = median / 1000.0 if np.isfinite(median) else 0.0
    w[:1] = fill
    w[tjump] = fill
    w = np.where(np.isfinite(w) & (w >= 0), w, 0.0)
    v = f["speed"].to_numpy() / 3.6
    dist = f["dist"].to_numpy()
    lat = f["lat"].to_numpy()
    dd = np.zeros(n)
    dd[1:] = np.diff(dist)
    dlat = np.zeros(n)
    dlat[1:] = np.diff(lat)
    # Travel allowed within the frame: the larger speed at either end times
    # the frame's duration (a time jump leaves the car where it stood).
    vmax = np.maximum(v, np.concatenate([v[:1], v[:-1]]))
    dt_travel = np.where(tjump, 0.0, np.nan_to_num(ft, nan=0.0) / 1000.0)
    allowed = JUMP_MARGIN_M + JUMP_TRAVEL_FACTOR * np.abs(vmax) * dt_travel
    wrap = np.zeros(n, bool)
    if track_closed and track_length > 0:
        wrap = (np.abs(dd + track_length) <= allowed) | (np.abs(dd - track_length) <= allowed)
    pjump = ((np.abs(dd) > allowed) | (np.abs(dlat) > allowed)) & ~wrap
    wrap[:1] = pjump[:1] = False
    # Unwrapped distance: across a wrap the car moves on by its travel.
    step = np.where(wrap, np.sign(-dd) * track_length + dd, dd)
    step = np.where(pjump, dd, step)
    dist_u = dist[:1].repeat(n) + np.cumsum(np.where(np.arange(n) == 0, 0.0, step)) if n else dist
    forward_wrap = wrap & (dd < 0)
    backward_wrap = wrap & (dd > 0)
    f["t"] = (time_ms - time_ms[0]) / 1000.0 if n else time_ms
    f["ft"] = ft
    f["w"] = w
    f["tjump"] = tjump
    f["pjump"] = pjump
    f["wrap"] = wrap
    f["piece"] = np.cumsum(pjump | wrap)
    f["lap"] = np.cumsum(forward_wrap.astype(int) - backward_wrap.astype(int))
    f["dist_u"] = dist_u
    f["step"] = np.where(pjump, 0.0, np.abs(step)) if n else dist
    f["v"] = v
    return f


def drive_name(path: str) -> str:
    return os.path.splitext(os.path.basename(path))[0]
