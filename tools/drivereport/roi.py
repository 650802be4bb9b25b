"""Regions of interest: named windows of a drive from a small CSV, each
taken as a scope of its own (`roi`, scope id its name) with every metric.

    name,kind,start,end,offset
    approach,distance,800,1200,
    first_minute,time,0,60,
    task,marker,3,3,
    sign4,sign,4,4,
    after_sign4,sign,4,4,50

kind `distance`: start <= d < end, d the log's distance along the track in m
(on every lap); `time`: start <= t < end, t in s since the drive's first line;
`marker`: every stretch whose marker value lies in start ... end; `sign`: from
the readable point of sign number start to sign number end (each pass).
`offset` (optional; m, for `time` s) moves both ends of the window: a
marker or sign window with an offset is the same length locked to that event,
moved along the drive.
"""
from __future__ import annotations

from dataclasses import dataclass

import numpy as np
import pandas as pd

from .errors import ReportError, read_csv_rows

KINDS = ("distance", "time", "marker", "sign")


@dataclass(frozen=True)
class Region:
    name: str
    kind: str
    start: float
    end: float
    offset: float
    where: str  # FILE:ROW, for the messages

    def mask(self, f: pd.DataFrame, paths: list[dict], log_path: str) -> np.ndarray:
        """The window's lines in one drive. ReportError when the drive never has
        the marker or sign it is locked to."""
        lo, hi = self.start + self.offset, self.end + self.offset
        if self.kind == "distance":
            d = f["dist"].to_numpy()
            return (d >= lo) & (d < hi)
        if self.kind == "time":
            t = f["t"].to_numpy()
            return (t >= lo) & (t < hi)
        if self.kind == "marker":
            marker = f["marker"].to_numpy()
            inside = (marker >= self.start) & (marker <= self.end) & (marker != 0)
            if not inside.any():
                raise ReportError(f"{self.where}: the drive {log_path} has no marker {self.span()}")
            if self.offset == 0:
                return inside
            first = np.flatnonzero(inside & ~np.concatenate([[False], inside[:-1]]))
            last = np.flatnonzero(inside & ~np.concatenate([inside[1:], [False]]))
            return self.shifted(f, list(zip(first, last)), f["dist_u"].to_numpy()[first],
                                f["dist_u"].to_numpy()[last])
        # sign: from each pass of the first sign to the next pass of the last.
        begins = [ev for ev in paths if ev["sign"] == int(self.start)]
        pairs = []
        for ev in begins:
            ends = [e for e in paths if e["sign"] == int(self.end) and e["isn"] >= ev["ir"]]
            if ends:
                pairs.append((ev, ends[0]))
        if not pairs:
            raise ReportError(f"{self.where}: the drive {log_path} never passes sign {self.span()}")
        return self.shifted(f, [(a["ir"], b["isn"]) for a, b in pairs],
                            np.array([a["readable_u"] for a, _ in pairs]), np.array([b["sign_u"] for _, b in pairs]))

    def shifted(self, f: pd.DataFrame, lines: list[tuple[int, int]], lo_u: np.ndarray,
                hi_u: np.ndarray) -> np.ndarray:
        """Lines whose dist_u lies between each event's begin and end moved by
        the offset, within the stretch without position jumps that holds it."""
        du = f["dist_u"].to_numpy()
        run = np.cumsum(f["pjump"].to_numpy())
        out = np.zeros(len(f), bool)
        for (a, _), lo, hi in zip(lines, lo_u, hi_u):
            out |= (run == run[a]) & (du >= lo + self.offset) & (du <= hi + self.offset)
        return out

    def span(self) -> str:
        a, b = int(self.start), int(self.end)
        return str(a) if a == b else f"{a} ... {b}"


def read_rois(path: str) -> list[Region]:
    """The regions of a ROI file. ReportError naming the file and row for an
    unknown kind, a field that is no number, end before start or a name twice."""
    rows = read_csv_rows(path)
    header = [h.strip().lower() for h in rows[0]] if rows else []
    if header[:4] != ["name", "kind", "start", "end"] or header[4:] not in ([], ["offset"]):
        raise ReportError(f"{path}:1: bad header: needs the columns name, kind, start, end[, offset]")
    regions: list[Region] = []
    for k, row in enumerate(rows[1:], start=2):
        if not any(cell.strip() for cell in row):
            continue
        where = f"{path}:{k}"
        if len(row) != len(header):
            raise ReportError(f"{where}: {len(row)} fields, the header has {len(header)}")
        cells = [c.strip() for c in row] + [""]
        name, kind = cells[0], cells[1].lower()
        if not name:
            raise ReportError(f"{where}: empty name")
        if kind not in KINDS:
            raise ReportError(f"{where}: unknown kind {cells[1]!r} (distance, time, marker or sign)")
        try:
            start, end = float(cells[2]), float(cells[3])
            offset = float(cells[4]) if cells[4] else 0.0
        except ValueError:
            raise ReportError(f"{where}: start, end and offset must be numbers") from None
        if not all(np.isfinite((start, end, offset))):
            raise ReportError(f"{where}: start, end and offset must be finite numbers")
        if end < start:
            raise ReportError(f"{where}: end {cells[3]} before start {cells[2]}")
        if kind in ("marker", "sign") and (start != int(start) or end != int(end)):
            raise ReportError(f"{where}: a {kind} window names whole {kind} numbers")
        if any(r.name == name for r in regions):
            raise ReportError(f"{where}: the name {name!r} is given twice")
        regions.append(Region(name, kind, start, end, offset, where))
    if not regions:
        raise ReportError(f"{path}:2: no region in the file")
    return regions
