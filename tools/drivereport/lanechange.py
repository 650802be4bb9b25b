"""The lane-change task: at each sign the driver passes, the lane it names,
the lane reached, the outcome, the onset and completion of the lane change
after the sign became readable, and the mean deviation (MDEV) from a normative
path.

The simulator shows a sign's content while the car is within ViewDist of it
along the track; on a closed track that distance is taken along the lap, so a
sign just after the lap line is readable from the end of the lap before it.
In the unwrapped distance (dist_u, counted on across lap wraps) a sign at s on
a closed track of length L stands at s + kL for every lap k, readable from
s + kL - ViewDist; on an open road at s, readable from max(s - ViewDist, 0).
"""
from __future__ import annotations

import numpy as np
import pandas as pd

from .metrics import Params, lane_centre, lane_of

SIGN_COLUMNS = ["sign", "pass", "type", "distance_m", "lane_named", "lane_start", "lane_reached", "outcome",
                "onset_dist_m", "onset_time_s", "completion_dist_m", "completion_time_s", "mdev_m"]
# Outcomes, in the order of the tables.
OUTCOMES = ("right", "late", "wrong", "missed", "not_shown")
# A lane change is complete once the car has stayed in the named lane this
# long (or until the next sign).
HOLD_S = 1.0


def normative_path(dist_from_readable: np.ndarray, start_lat: float, target_lat: float, p: Params) -> np.ndarray:
    """Lateral position (m) of the normative lane change at a distance (m) past
    the sign's readable point: the start lane's centre until mdev_offset_m,
    then a straight ramp of mdev_length_m to the target lane's centre."""
    share = np.clip((dist_from_readable - p.mdev_offset_m) / max(p.mdev_length_m, 1e-9), 0.0, 1.0)
    return start_lat + share * (target_lat - start_lat)


def lateral_speed(lat: np.ndarray, t: np.ndarray) -> np.ndarray:
    """m/s, from a centred difference over about 0.2 s (the log's 0.01 m steps
    would make a frame-to-frame difference noisy)."""
    n = len(lat)
    if n < 3:
        return np.zeros(n)
    step = max(1, int(round(0.1 / max(float(np.median(np.diff(t))), 1e-3))))
    i = np.arange(n)
    a = np.clip(i - step, 0, n - 1)
    b = np.clip(i + step, 0, n - 1)
    dt = t[b] - t[a]
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(dt > 0, (lat[b] - lat[a]) / dt, 0.0)



def next_sign_gaps(distances: np.ndarray, lap_length: float, closed: bool) -> np.ndarray:
    """For each sign, the distance along the track to the next lane sign ahead
    (around the lap on a closed track; infinite after the last on an open road)."""
    order = np.argsort(distances, kind="stable")
    d = distances[order]
    ahead = np.full(len(d), np.inf)
    if len(d) > 1:
        ahead[:-1] = np.diff(d)
    if closed and len(d):
        ahead[-1] = d[0] + lap_length - d[-1]
    out = np.empty(len(d))
    out[order] = ahead
    return np.where(out > 0, out, np.inf)


def find_passes(f: pd.DataFrame, signs: pd.DataFrame, p: Params, lap_length: float,
                closed: bool) -> list[dict]:
    """Every pass of a lane sign, in drive order: one stretch of driving with
    no position jump runs from at or before the sign's readable point to the
    sign. Each pass: the sign's row, the lines of the readable point (ir), the
    sign (isn) and the last line of the late window (ilate: up to one reading
    distance past the sign, or the next sign if nearer), the end of its stretch
    (run_end), and the readable point and sign in dist_u."""
    lane_signs = signs[signs["sichtbar"] >= 0] if len(signs) else signs
    if not len(f) or not len(lane_signs):
        return []
    du = f["dist_u"].to_numpy()
    pj = f["pjump"].to_numpy()
    starts = np.flatnonzero(np.concatenate([[True], pj[1:]]))
    ends = np.concatenate([starts[1:], [len(f)]])
    s_all = lane_signs["distance_m"].to_numpy(float)
    to_next = next_sign_gaps(s_all, lap_length, closed)
    wrap = closed and lap_length > 0
    passes = []
    for a, b in zip(starts, ends):
        if b - a < 2:
            continue
        # The furthest point reached so far: the first line at or past a place.
        reach = np.maximum.accumulate(du[a:b])
        for sign, s, gap in zip(lane_signs.itertuples(index=False), s_all, to_next):
            if wrap:
                laps = range(int(np.ceil((du[a] + p.view_dist_m - s) / lap_length)),
                             int(np.floor((reach[-1] - s) / lap_length)) + 1)
                places = [(s + k * lap_length - p.view_dist_m, s + k * lap_length) for k in laps]
            else:
                places = [(max(s - p.view_dist_m, 0.0), s)]
            for r_u, s_u in places:
                if du[a] > r_u or reach[-1] < s_u:
                    continue
                ir = int(np.searchsorted(reach, r_u, "left"))
                isn = int(np.searchsorted(reach, s_u, "left"))
                if isn <= ir:
                    continue
                late = min(p.view_dist_m, gap)
                ilate = max(isn, int(np.searchsorted(reach, s_u + late, "right")) - 1)
                passes.append({"sign": sign, "ir": a + ir, "isn": a + isn, "ilate": a + ilate, "run_end": b,
                               "r_u": r_u, "s_u": s_u, "next_u": s_u + gap})
    passes.sort(key=lambda q: q["ir"])
    return passes


def lasting_entries(lanes: np.ndarray, named: int, t: np.ndarray, du: np.ndarray, next_u: float,
                    to_run_end: bool) -> np.ndarray:
    """Indices where the car enters the named lane and stays in it for HOLD_S,
    or until the next sign (du reaches next_u), or to the end of the stretch
    when the window reaches it (to_run_end)."""
    inside = lanes == named
    entry = np.flatnonzero(inside & ~np.concatenate([[False], inside[:-1]]))
    if not len(entry):
        return entry
    leave = np.flatnonzero(~inside & np.concatenate([[False], inside[:-1]]))
    # The last line of each stay: the line before the next leave.
    k = np.searchsorted(leave, entry, "right")
    last = np.append(leave, len(lanes))[k] - 1
    held = (t[last] - t[entry] >= HOLD_S - 1e-9) | (du[last] >= next_u)
    if to_run_end:
        held |= k >= len(leave)
    return entry[held]


def sign_events(f: pd.DataFrame, signs: pd.DataFrame, p: Params, shown: bool, lap_length: float = 0.0,
                closed: bool = False) -> tuple[pd.DataFrame, list[dict]]:
    """One row per lane sign passed (in drive order), and for each pass the
    normative path for the plots and its lines for the lane change test's
    course. Notice signs (shown without pylons) set no task. shown: False when
    the drive's signs were not drawn (a lead-car drive); the outcome is then
    "not_shown"."""
    rows = []
    paths = []
    dist_u = f["dist_u"].to_numpy()
    lat = f["lat"].to_numpy()
    t = np.cumsum(f["w"].to_numpy())
    lanes = lane_of(lat, off_road=True) if len(f) else lat
    passes = find_passes(f, signs, p, lap_length, closed)
    counts: dict[int, int] = {}
    for ps in passes:
        sign = ps["sign"]
        ir, isn, ilate = ps["ir"], ps["isn"], ps["ilate"]
        # Lines looked at for a lasting entry: up to HOLD_S past the late window.
        hold_end = min(int(np.searchsorted(t[ilate:ps["run_end"]], t[ilate] + HOLD_S, "right")) + ilate + 1,
                       ps["run_end"])
        win = slice(ir, hold_end)
        entries = lasting_entries(lanes[win], int(sign.lane), t[win], dist_u[win], ps["next_u"],
                                  hold_end == ps["run_end"]) + ir
        seg = slice(ir, isn + 1)
        row, path = score_sign(sign, dist_u[seg], lat[seg], t[seg], ps["r_u"], p)
        named, start, reached = row["lane_named"], row["lane_start"], row["lane_reached"]
        left_start = bool((lanes[ir:isn + 1] != start).any())
        if reached == named:
            # A sign naming the lane the car is in asks for no change to complete.
            outcome, done = "right", entries[entries <= isn] if named != start else entries[:0]
        else:
            late = entries[(entries > isn) & (entries <= ilate)]
            if named != start and left_start and len(late):
                outcome, done = "late", late
            else:
                outcome, done = ("missed" if reached == start else "wrong"), entries[:0]
        if len(done):
            row["completion_dist_m"] = float(dist_u[done[0]] - ps["r_u"])
            row["completion_time_s"] = float(t[done[0]] - t[ir])
        row["outcome"] = outcome if shown else "not_shown"
        counts[int(sign.sign)] = counts.get(int(sign.sign), 0) + 1
        row["pass"] = counts[int(sign.sign)]
        rows.append(row)
        paths.append({"sign": int(sign.sign), "pass": row["pass"], "lane": int(sign.lane), "dist_u": dist_u[seg],
                      "lat": lat[seg], "norm": path, "outcome": row["outcome"], "readable_u": ps["r_u"],
                      "sign_u": ps["s_u"], "ir": ir, "isn": isn, "ilate": ilate})
    table = pd.DataFrame(rows, columns=SIGN_COLUMNS)
    return table, paths


def score_sign(sign, d: np.ndarray, lat: np.ndarray, t: np.ndarray, r: float, p: Params):
    """The sign's row from its readable point to the sign (d in dist_u, r the
    readable point): lanes, onset and MDEV. Outcome and completion are set by
    the caller, who sees past the sign."""
    named = int(sign.lane)
    start = int(lane_of(np.array([lat[0]]), off_road=True)[0])
    reached = int(lane_of(np.array([lat[-1]]), off_road=True)[0])
    start_lat = float(lane_centre(np.clip(start, 1, 5)))
    target_lat = float(lane_centre(named))
    path = normative_path(d - r, start_lat, target_lat, p)
    # MDEV: the deviation from the path, weighted by the distance each line covers.
    step = np.diff(d, prepend=d[0])
    step = np.clip(step, 0, None)
    dev = np.abs(lat - path)
    mdev = float(np.average(dev, weights=step)) if step.sum() > 0 else float(dev.mean())
    onset_dist = onset_time = np.nan
    if named != start:
        direction = np.sign(target_lat - start_lat)
        toward = lateral_speed(lat, t) * direction
        k = np.flatnonzero(toward > p.onset_lat_speed_ms)
        if len(k):
            onset_dist, onset_time = float(d[k[0]] - r), float(t[k[0]] - t[0])
    row = {"sign": int(sign.sign), "type": sign.type, "distance_m": float(sign.distance_m), "lane_named": named,
           "lane_start": start, "lane_reached": reached, "outcome": "", "onset_dist_m": onset_dist,
           "onset_time_s": onset_time, "completion_dist_m": np.nan, "completion_time_s": np.nan, "mdev_m": mdev}
    return row, path


def sign_summary(table: pd.DataFrame) -> dict[str, float]:
    """Per drive: mean MDEV (m), counts of each outcome, signs passed."""
    scored = table[table["outcome"] != "not_shown"]
    return {
        "mdev": float(scored["mdev_m"].mean()) if len(scored) else float("nan"),
        "lane_changes_right": float((scored["outcome"] == "right").sum()),
        "late_changes": float((scored["outcome"] == "late").sum()),
        "lane_change_errors": float((scored["outcome"] == "wrong").sum()),
        "missed_changes": float((scored["outcome"] == "missed").sum()),
        "signs_passed": float(len(table)),
    }
