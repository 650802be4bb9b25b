"""The lane-change task: at each sign the driver passes, the lane it names,
the lane reached, the onset and completion of the lane change after the sign
became readable, and the mean deviation (MDEV) from a normative path.

The simulator shows a sign's content while the car's distance along the
track is within ViewDist of the sign's (the plain difference of the two
distances, not wrapped across the start of a closed track), so a sign's task
runs, in the log's own distances, from max(s - ViewDist, 0) to s.
"""
from __future__ import annotations

import numpy as np
import pandas as pd

from .metrics import Params, lane_centre, lane_of

SIGN_COLUMNS = ["sign", "pass", "type", "distance_m", "lane_named", "lane_start", "lane_reached", "outcome",
                "onset_dist_m", "onset_time_s", "completion_dist_m", "completion_time_s", "mdev_m"]


def normative_path(dist_from_readable: np.ndarray, start_lat: float, target_lat: float, p: Params) -> np.ndarray:
    """Lateral position (m) of the normative lane change at a distance (m) past
    the sign's readable point: the start lane's centre until mdev_offset_m,
    then a straight ramp of mdev_length_m to the target lane's centre."""
    share = np.clip((dist_from_readable - p.mdev_offset_m) / max(p.mdev_length_m, 1e-9), 0.0, 1.0)
    return start_lat + share * (target_lat - start_lat)


def outcome_of(named: int, start: int, reached: int) -> str:
    """right: the named lane reached; missed: still in the start lane when it
    was not the named one; wrong: another lane than the named one."""
    if reached == named:
        return "right"
    if reached == start:
        return "missed"
    return "wrong"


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


def sign_events(f: pd.DataFrame, signs: pd.DataFrame, p: Params, shown: bool) -> tuple[pd.DataFrame, list[dict]]:
    """One row per lane sign passed (in drive order), and the normative paths
    for the plots. A sign counts when one continuous piece of driving runs from
    at or before its readable point to the sign. Notice signs (shown without
    pylons) set no task. shown: False when the drive's signs were not drawn
    (a lead-car drive), then the outcome is "not_shown"."""
    rows = []
    paths = []
    lane_signs = signs[signs["sichtbar"] >= 0] if len(signs) else signs
    dist = f["dist"].to_numpy()
    lat = f["lat"].to_numpy()
    t = np.cumsum(f["w"].to_numpy())
    dist_u = f["dist_u"].to_numpy()
    pieces = f["piece"].to_numpy()
    starts = np.flatnonzero(np.concatenate([[True], pieces[1:] != pieces[:-1]])) if len(f) else np.array([], int)
    ends = np.concatenate([starts[1:], [len(f)]]) if len(f) else starts
    wraps = f["wrap"].to_numpy()
    sign_list = list(lane_signs.itertuples(index=False))
    passes: dict[int, int] = {}
    for a, b in zip(starts, ends):
        d = dist[a:b]
        if len(d) < 2:
            continue
        for sign in sign_list:
            s = float(sign.distance_m)
            r = max(s - p.view_dist_m, 0.0)
            # A sign readable from the start of the track is readable from the
            # first line after the lap wrap.
            r_from = d[0] if r == 0.0 and wraps[a] and d[0] < s else r
            # The first line at or past the readable point, coming from before it,
            # and the first line at or past the sign after that.
            before = np.flatnonzero(d <= r_from)
            if not len(before):
                continue
            i0 = int(before[0])
            after_r = np.flatnonzero(d[i0:] >= r_from)
            if not len(after_r):
                continue
            ir = i0 + int(after_r[0])
            past = np.flatnonzero(d[ir:] >= s)
            if not len(past):
                continue
            isn = ir + int(past[0])
            if d[ir] > s or isn <= ir:
                continue
            seg = slice(a + ir, a + isn + 1)
            row, path = score_sign(sign, dist[seg], lat[seg], t[seg], r, p, shown)
            passes[int(sign.sign)] = passes.get(int(sign.sign), 0) + 1
            row["pass"] = passes[int(sign.sign)]
            row["order"] = float(t[a + ir])
            rows.append(row)
            paths.append({"sign": int(sign.sign), "pass": row["pass"], "lane": int(sign.lane),
                          "dist_u": dist_u[seg], "lat": lat[seg], "norm": path, "outcome": row["outcome"],
                          "readable_u": float(dist_u[a + ir]), "sign_u": float(dist_u[a + isn])})
    table = pd.DataFrame(rows, columns=SIGN_COLUMNS + ["order"])
    table = table.sort_values("order", kind="stable").drop(columns="order").reset_index(drop=True)
    return table, paths


def score_sign(sign, d: np.ndarray, lat: np.ndarray, t: np.ndarray, r: float, p: Params, shown: bool):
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
    onset_dist = onset_time = completion_dist = completion_time = np.nan
    if named != start:
        direction = np.sign(target_lat - start_lat)
        toward = lateral_speed(lat, t) * direction
        k = np.flatnonzero(toward > p.onset_lat_speed_ms)
        if len(k):
            onset_dist, onset_time = float(d[k[0]] - r), float(t[k[0]] - t[0])
        inside = np.flatnonzero(lane_of(lat, off_road=True) == named)
        if len(inside):
            completion_dist, completion_time = float(d[inside[0]] - r), float(t[inside[0]] - t[0])
    outcome = outcome_of(named, start, reached) if shown else "not_shown"
    row = {"sign": int(sign.sign), "type": sign.type, "distance_m": float(sign.distance_m), "lane_named": named,
           "lane_start": start, "lane_reached": reached, "outcome": outcome, "onset_dist_m": onset_dist,
           "onset_time_s": onset_time, "completion_dist_m": completion_dist, "completion_time_s": completion_time,
           "mdev_m": mdev}
    return row, path


def sign_summary(table: pd.DataFrame) -> dict[str, float]:
    """Per drive: mean MDEV (m), counts of right, wrong and missed lane changes."""
    scored = table[table["outcome"] != "not_shown"]
    return {
        "mdev": float(scored["mdev_m"].mean()) if len(scored) else float("nan"),
        "lane_changes_right": float((scored["outcome"] == "right").sum()),
        "lane_change_errors": float((scored["outcome"] == "wrong").sum()),
        "missed_changes": float((scored["outcome"] == "missed").sum()),
        "signs_passed": float(len(table)),
    }


SIGN_DOCS = {
    "mdev": ("m", "Mean deviation from the normative path (MDEV): per sign, the distance-weighted mean of "
                  "|x - x_norm(d)| from the sign's readable point (max(s - ViewDist, 0)) to the sign, where "
                  "x_norm stays on the start lane's centre for the offset (10 m) and then runs straight to the "
                  "named lane's centre over the lane-change length (30 m); per drive the mean over the signs."),
    "lane_changes_right": ("count", "Signs passed in the named lane."),
    "lane_change_errors": ("count", "Signs passed in a lane that is neither the named one nor the lane "
                                    "the car was in when the sign became readable (a wrong lane change)."),
    "missed_changes": ("count", "Signs passed still in the lane of the readable point, when that was not the "
                                "named lane (no lane change)."),
    "signs_passed": ("count", "Lane signs passed from at or before the readable point to the sign without a jump."),
    "onset": ("m, s", "Lane-change onset: distance and time from the readable point until the lateral speed "
                      "towards the named lane first exceeds 0.3 m/s (signs.csv onset_dist_m, onset_time_s)."),
    "completion": ("m, s", "Lane-change completion: distance and time from the readable point until the car "
                           "first is in the named lane (signs.csv completion_dist_m, completion_time_s)."),
}
