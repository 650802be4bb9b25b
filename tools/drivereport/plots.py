"""The report's pictures, one function per plot, written as PNG at screen
width with matplotlib's Agg backend (no display needed)."""
from __future__ import annotations

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.transforms as transforms  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

from .world import LANE_WIDTH_M, ROAD_LANES_HALF_WIDTH_M  # noqa: E402

WIDTH_IN, DPI = 16.0, 100  # 1600 pixels wide
# Long drives are drawn from the minimum and maximum of this many buckets:
# every excursion stays visible, and drawing stays fast.
MAX_POINTS = 6000
OUTCOME_COLOURS = {"right": "tab:green", "late": "tab:olive", "wrong": "tab:red", "missed": "tab:orange",
                   "not_shown": "tab:gray"}


def decimate(x: np.ndarray, y: np.ndarray, breaks: np.ndarray | None = None) -> tuple[np.ndarray, np.ndarray]:
    """Min/max decimation to about MAX_POINTS points, never across a break (a
    position jump or lap wrap before that line): a NaN point goes in before
    every break, so no line is drawn across it."""
    x = np.asarray(x, float)
    y = np.asarray(y, float)
    n = len(x)
    cut = np.flatnonzero(breaks) if breaks is not None else np.array([], int)
    cut = cut[cut > 0]
    if n <= MAX_POINTS:
        if not len(cut):
            return x, y
        return np.insert(x, cut, np.nan), np.insert(y, cut, np.nan)
    size = int(np.ceil(n / (MAX_POINTS / 2)))
    # Buckets of `size` lines, also split at every break.
    starts = np.union1d(np.arange(0, n, size), cut)
    ends = np.concatenate([starts[1:], [n]]) - 1
    lo = np.fmin.reduceat(y, starts)
    hi = np.fmax.reduceat(y, starts)
    xs = np.column_stack([x[starts], x[ends]]).ravel()
    ys = np.column_stack([lo, hi]).ravel()
    at = 2 * np.searchsorted(starts, cut)
    return np.insert(xs, at, np.nan), np.insert(ys, at, np.nan)


def jumps(f: pd.DataFrame) -> np.ndarray:
    """Lines before which a plot's line breaks: position jumps and lap wraps."""
    return f["pjump"].to_numpy() | f["wrap"].to_numpy()


def _figure(rows: int = 1, height: float = 5.5):
    fig, axes = plt.subplots(rows, 1, figsize=(WIDTH_IN, height * rows), dpi=DPI, squeeze=False, sharex=True)
    return fig, axes[:, 0]


def _save(fig, path: str, **margins) -> None:
    # Fixed margins: an automatic layout costs more than drawing a long drive.
    adjust = dict(left=0.06, right=0.955, top=0.92, bottom=0.1)
    adjust.update(margins)
    fig.subplots_adjust(**adjust)
    fig.savefig(path)
    plt.close(fig)


def _lane_bands(ax) -> None:
    for k in range(5):
        lo = (k - 2.5) * LANE_WIDTH_M
        ax.axhspan(lo, lo + LANE_WIDTH_M, color="0.93" if k % 2 else "0.86", zorder=0)
        ax.text(1.002, lo + LANE_WIDTH_M / 2, f"lane {k + 1}", fontsize=8, va="center",
                transform=transforms.blended_transform_factory(ax.transAxes, ax.transData))


def plot_lateral(r, path: str) -> bool:
    """Lateral position over distance with the five lanes, every sign passed
    (lane named, outcome) and its normative lane-change path."""
    f = r.frame
    fig, (ax,) = _figure()
    _lane_bands(ax)
    x, y = decimate(f["dist_u"].to_numpy(), f["lat"].to_numpy(), jumps(f))
    ax.plot(x, y, color="tab:blue", lw=1, label="lateral position")
    thr = r.params.exceed_threshold_m
    ax.axhline(thr, color="tab:red", ls=":", lw=1, label=f"exceedance threshold ±{thr:g} m")
    ax.axhline(-thr, color="tab:red", ls=":", lw=1)
    if "x_norm" in f:
        x, y = decimate(f["dist_u"].to_numpy(), f["x_norm"].to_numpy(), jumps(f))
        ax.plot(x, y, color="tab:purple", ls=":", lw=1, label="lane change test course (lct_mdev)")
    for k, ev in enumerate(r.paths):
        ax.plot(ev["dist_u"], ev["norm"], color="k", ls="--", lw=1,
                label="normative path per sign (mdev)" if k == 0 else None)
        colour = OUTCOME_COLOURS.get(ev["outcome"], "k")
        ax.axvline(ev["sign_u"], color=colour, lw=1, alpha=0.7)
        ax.text(ev["sign_u"], -ROAD_LANES_HALF_WIDTH_M - 0.4, f"{ev['lane']}", color=colour, ha="center",
                va="bottom", fontsize=9, fontweight="bold")
    # Lane 1 (left) at the top: driving towards the right of the page, left is up.
    ax.set_ylim(ROAD_LANES_HALF_WIDTH_M + 1.2, -ROAD_LANES_HALF_WIDTH_M - 1.5)
    lat = f["lat"].to_numpy()
    outside = np.abs(lat) > ROAD_LANES_HALF_WIDTH_M + 1.2
    if outside.any():
        ax.text(0.01, 0.03, f"off the plot for {f['w'].to_numpy()[outside].sum():.1f} s: lateral "
                f"{np.nanmin(lat):.1f} ... {np.nanmax(lat):.1f} m", transform=ax.transAxes, color="tab:red",
                fontsize=9)
    ax.set_xlabel("distance along the track (m, counted on across laps)")
    ax.set_ylabel("lateral position (m, right +)")
    ax.set_title(f"{r.name}: lateral position; signs by lane named (green right, olive late, red wrong, orange missed)")
    ax.legend(loc="lower right", fontsize=8)
    _save(fig, path)
    return True


def plot_signs(r, path: str) -> bool:
    """The lane changes, one panel per lane named: every pass of a sign naming
    that lane, lateral position against distance to the sign, coloured by
    outcome, over the named lane and the normative paths. False when no sign
    was passed."""
    if not r.paths:
        return False
    fig, axes = plt.subplots(1, 5, figsize=(WIDTH_IN, 4.2), dpi=DPI, sharey=True)
    for lane, ax in enumerate(axes, start=1):
        centre = (lane - 3) * LANE_WIDTH_M
        ax.axhspan(centre - LANE_WIDTH_M / 2, centre + LANE_WIDTH_M / 2, color="tab:green", alpha=0.15)
        for k in range(6):
            ax.axhline((k - 2.5) * LANE_WIDTH_M, color="0.7", lw=0.5)
        events = [ev for ev in r.paths if ev["lane"] == lane]
        counts = {}
        for ev in events:
            to_sign = ev["dist_u"] - ev["sign_u"]
            ax.plot(to_sign, ev["norm"], color="k", ls="--", lw=0.8, alpha=0.6)
            ax.plot(to_sign, ev["lat"], color=OUTCOME_COLOURS.get(ev["outcome"], "k"), lw=1.2, alpha=0.8)
            counts[ev["outcome"]] = counts.get(ev["outcome"], 0) + 1
        summary = ", ".join(f"{n} {o}" for o, n in counts.items()) or "no sign"
        ax.set_xlim(-r.params.view_dist_m - 2, 2)
        ax.set_title(f"lane {lane} named: {summary}", fontsize=9)
        ax.set_xlabel("distance to the sign (m)", fontsize=8)
        ax.tick_params(labelsize=7)
    axes[0].set_ylim(ROAD_LANES_HALF_WIDTH_M + 0.5, -ROAD_LANES_HALF_WIDTH_M - 0.5)
    axes[0].set_ylabel("lateral position (m, right +)", fontsize=8)
    fig.suptitle(f"{r.name}: lane changes by lane named (green right, olive late, red wrong, orange missed; dashed: "
                 f"normative path; band: named lane)", fontsize=10)
    _save(fig, path, left=0.05, right=0.99, top=0.86, bottom=0.13, wspace=0.08)
    return True


def plot_speed(r, path: str) -> bool:
    """Speed over distance with the speed limit."""
    f = r.frame
    fig, (ax,) = _figure()
    x, y = decimate(f["dist_u"].to_numpy(), f["speed"].to_numpy(), jumps(f))
    ax.plot(x, y, color="tab:blue", lw=1, label="speed")
    if r.params.max_speed_kmh > 0:
        ax.axhline(r.params.max_speed_kmh, color="tab:red", ls="--", lw=1,
                   label=f"MaxSpeed {r.params.max_speed_kmh:g} km/h")
    ax.set_xlabel("distance along the track (m, counted on across laps)")
    ax.set_ylabel("speed (km/h)")
    ax.set_ylim(bottom=min(0.0, float(np.nanmin(y)) if len(y) else 0.0))
    ax.set_title(f"{r.name}: speed")
    ax.legend(loc="lower right", fontsize=8)
    _save(fig, path)
    return True


def plot_steering(r, path: str) -> bool:
    """Steering angle over time."""
    f = r.frame
    fig, (ax,) = _figure()
    x, y = decimate(f["t"].to_numpy(), f["steer"].to_numpy(), jumps(f))
    ax.plot(x, y, color="tab:purple", lw=1)
    ax.axhline(0, color="0.6", lw=0.5)
    ax.set_xlabel("time since the start of the log (s)")
    ax.set_ylabel("steering angle (deg, right +)")
    ax.set_title(f"{r.name}: steering; reversal rate "
                 f"{r.value('steering_reversal_rate'):.1f} /min (gap {r.params.reversal_gap_deg:g} deg)")
    _save(fig, path)
    return True


def plot_following(r, path: str) -> bool:
    """Gap, time headway and both cars' speeds over time; False without a lead car."""
    f = r.frame
    if "gap" not in f:
        return False
    fig, axes = _figure(3, 3.2)
    t = f["t"].to_numpy()
    breaks = jumps(f)
    x, y = decimate(t, f["gap"].to_numpy(), breaks)
    axes[0].plot(x, y, color="tab:blue", lw=1)
    axes[0].set_ylabel("gap (m)")
    v = f["v"].to_numpy()
    with np.errstate(divide="ignore", invalid="ignore"):
        h = np.where(v >= r.params.headway_min_speed_ms, f["gap"].to_numpy() / v, np.nan)
    x, y = decimate(t, h, breaks)
    axes[1].plot(x, y, color="tab:blue", lw=1)
    axes[1].axhline(r.params.headway_short_s, color="tab:red", ls="--", lw=1)
    axes[1].set_ylabel("time headway (s)")
    axes[1].set_ylim(0, min(10.0, float(np.nanmax(y)) * 1.1) if np.isfinite(y).any() else 10.0)
    x, y = decimate(t, v * 3.6, breaks)
    axes[2].plot(x, y, color="tab:blue", lw=1, label="own speed")
    if r.lead is not None:
        x, y = decimate(t, r.lead * 3.6, breaks)
        axes[2].plot(x, y, color="tab:orange", lw=1, label="lead car (from gap change)")
    axes[2].set_ylabel("speed (km/h)")
    axes[2].legend(loc="lower right", fontsize=8)
    axes[2].set_xlabel("time since the start of the log (s)")
    if np.isnan(r.value("following_coherence")):
        response = "too little following for coherence, gain and delay"
    else:
        response = (f"coherence {r.value('following_coherence'):.2f}, gain {r.value('following_gain'):.2f}, "
                    f"delay {r.value('following_delay'):.2f} s")
    axes[0].set_title(f"{r.name}: car following; {response}")
    _save(fig, path)
    return True


def plot_frame_time(r, path: str) -> bool:
    """Frame time over time with the median and the dropped-frame line."""
    f = r.frame
    fig, (ax,) = _figure(1, 4.0)
    x, y = decimate(f["t"].to_numpy(), f["ft"].to_numpy())
    ax.plot(x, y, color="tab:gray", lw=1, label="frame time")
    med = r.quality.get("frame_time_median", np.nan)
    if np.isfinite(med):
        ax.axhline(med, color="tab:green", lw=1, label=f"median {med:.1f} ms")
        ax.axhline(2 * med, color="tab:red", ls="--", lw=1, label="2 x median (dropped frame)")
    ft = f["ft"].to_numpy()
    if np.isfinite(med):
        # Up to ten medians; longer frames (time jumps) are counted in the title.
        top = max(2.5 * med, min(float(np.nanmax(ft)) * 1.05, 10 * med), 1.0)
        ax.set_ylim(0, top)
        beyond = int((ft > top).sum())
        if beyond:
            ax.text(0.01, 0.95, f"{beyond} frames above {top:.0f} ms (up to {np.nanmax(ft):.0f} ms)",
                    transform=ax.transAxes, color="tab:red", va="top", fontsize=9)
    ax.set_xlabel("time since the start of the log (s)")
    ax.set_ylabel("frame time (ms)")
    flags = r.quality_flags()
    ax.set_title(f"{r.name}: frame time" + (" - " + "; ".join(flags) if flags else ""),
                 color="tab:red" if flags else "black")
    ax.legend(loc="upper right", fontsize=8)
    _save(fig, path, bottom=0.14)
    return True


def plot_study_metric(table: pd.DataFrame, metric: str, unit: str, path: str) -> bool:
    """One metric of the whole drives per participant, a marker per condition."""
    rows = table[(table["scope"] == "whole") & (table["metric"] == metric)].dropna(subset=["value"])
    if rows.empty:
        return False
    fig, ax = plt.subplots(figsize=(WIDTH_IN / 2, 4.0), dpi=DPI)
    who = rows["participant"].where(rows["participant"] != "", rows["drive"])
    names = list(dict.fromkeys(who))
    conditions = list(dict.fromkeys(rows["condition"]))
    for k, cond in enumerate(conditions):
        sel = rows["condition"] == cond
        xs = [names.index(n) + (k - (len(conditions) - 1) / 2) * 0.15 for n in who[sel]]
        ax.plot(xs, rows["value"][sel], "o", label=cond or "(no condition)")
    ax.set_xticks(range(len(names)))
    ax.set_xticklabels(names, rotation=45, ha="right", fontsize=8)
    ax.set_ylabel(f"{metric} ({unit})")
    ax.ticklabel_format(axis="y", useOffset=False, style="plain")
    ax.set_title(metric)
    ax.legend(fontsize=8)
    _save(fig, path, left=0.14, right=0.98, top=0.9, bottom=0.3)
    return True
