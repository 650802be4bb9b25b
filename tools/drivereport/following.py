"""Car following: the lead car's speed reconstructed from the gap, and how the
driver's speed follows it (coherence, gain and delay over the frequencies
where the lead car's speed varies; the delay from cross-correlation as a
cross-check).

The drive log has no lead-car speed; since the gap g grows by the difference
of the two cars' speeds, v_lead = v_own + dg/dt. Time here is drive time (the
sum of the frame weights), so a frozen stretch adds no flat samples.
"""
from __future__ import annotations

import numpy as np
import pandas as pd
from scipy import signal

from .metrics import Params, filtered_per_piece, lowpass, piece_bounds

# The spectra are taken on an even grid of this rate (Hz); the car-following
# band lies far below it.
GRID_HZ = 10.0
# Window of the Welch estimates (s): long enough to resolve lead-car speed
# changes of a minute's period.
WINDOW_S = 102.4
MIN_WINDOW_SAMPLES = 256
# The band: frequencies where the lead car's speed spectrum reaches this share
# of its peak, between these limits (Hz).
BAND_SHARE = 0.1
BAND_HZ = (0.005, 1.0)
# Cross-correlation searches lags of up to this many seconds either way.
MAX_LAG_S = 10.0


def lead_speed(f: pd.DataFrame, p: Params) -> np.ndarray:
    """Lead-car speed (m/s) per line, v_own + dg/dt low-pass filtered per
    continuous piece; NaN without a gap column."""
    out = np.full(len(f), np.nan)
    if "gap" not in f:
        return out
    drive_t = np.cumsum(f["w"].to_numpy())
    gap = f["gap"].to_numpy()
    v = f["v"].to_numpy()
    ft = f["ft"].to_numpy()
    for a, b in zip(*piece_bounds(f["piece"].to_numpy())):
        if b - a < 3:
            continue
        t = drive_t[a:b]
        if np.any(np.diff(t) <= 0):
            t = t + np.arange(b - a) * 1e-9
        lead = v[a:b] + np.gradient(gap[a:b], t)
        out[a:b] = lowpass(lead, float(np.nanmedian(ft[a + 1:b])), p.lead_speed_filter_hz)
    return out


def following_columns(f: pd.DataFrame, p: Params) -> None:
    """Adds lead_v (the lead car's speed) and own_vf (the own speed through the
    same filter, so both carry the same delay and gain of the filter), m/s."""
    f["lead_v"] = lead_speed(f, p)
    f["own_vf"] = filtered_per_piece(f, "v", p.lead_speed_filter_hz)


def grid_pieces(f: pd.DataFrame, p: Params) -> list[tuple[np.ndarray, np.ndarray]]:
    """(lead speed, own speed) in m/s on an even GRID_HZ grid of drive time,
    one pair per continuous piece."""
    if "lead_v" not in f:
        f = f.copy()
        following_columns(f, p)
    lead = f["lead_v"].to_numpy()
    own = f["own_vf"].to_numpy()
    drive_t = np.cumsum(f["w"].to_numpy())
    out = []
    for a, b in zip(*piece_bounds(f["piece"].to_numpy())):
        if b - a < 16 or not np.isfinite(lead[a:b]).all():
            continue
        t = drive_t[a:b]
        grid = np.arange(t[0], t[-1], 1.0 / GRID_HZ)
        if len(grid) < 16:
            continue
        out.append((np.interp(grid, t, lead[a:b]), np.interp(grid, t, own[a:b])))
    return out


def response(f: pd.DataFrame, p: Params) -> dict[str, float]:
    """Coherence, gain, delay (phase) and cross-correlation delay of the own
    speed against the lead car's speed; NaN when the stretch is too short."""
    nan = {"following_coherence": np.nan, "following_gain": np.nan, "following_delay": np.nan,
           "following_delay_xcorr": np.nan}
    if "gap" not in f or len(f) < 16:
        return nan
    pairs = grid_pieces(f, p)
    longest = max((len(x) for x, _ in pairs), default=0)
    nperseg = min(int(WINDOW_S * GRID_HZ), 1 << int(np.floor(np.log2(max(longest, 1)))))
    if nperseg < MIN_WINDOW_SAMPLES:
        return nan
    pxx = pyy = pxy = 0
    freqs = None
    for x, y in pairs:
        if len(x) < nperseg:
            continue
        segments = 1 + (len(x) - nperseg) // (nperseg // 2)
        freqs, sxx = signal.welch(x, GRID_HZ, nperseg=nperseg, detrend="linear")
        _, syy = signal.welch(y, GRID_HZ, nperseg=nperseg, detrend="linear")
        _, sxy = signal.csd(x, y, GRID_HZ, nperseg=nperseg, detrend="linear")
        pxx, pyy, pxy = pxx + segments * sxx, pyy + segments * syy, pxy + segments * sxy
    if freqs is None:
        return nan
    in_range = (freqs >= BAND_HZ[0]) & (freqs <= BAND_HZ[1])
    if not in_range.any() or pxx[in_range].max() <= 0:
        return nan
    band = in_range & (pxx >= BAND_SHARE * pxx[in_range].max())
    wgt = pxx[band]
    h = pxy[band] / pxx[band]
    coherence = np.abs(pxy[band]) ** 2 / (pxx[band] * pyy[band])
    delay = -np.angle(h) / (2 * np.pi * freqs[band])
    result = {
        "following_coherence": float(np.average(coherence, weights=wgt)),
        "following_gain": float(np.average(np.abs(h), weights=wgt)),
        "following_delay": float(np.average(delay, weights=wgt)),
        "following_delay_xcorr": xcorr_delay(pairs),
    }
    return result


def xcorr_delay(pairs: list[tuple[np.ndarray, np.ndarray]]) -> float:
    """Lag (s) at which the own speed best matches the lead car's speed, from
    the longest piece, with a parabola through the peak for the fraction."""
    x, y = max(pairs, key=lambda q: len(q[0]))
    x = signal.detrend(x)
    y = signal.detrend(y)
    n = len(x)
    max_lag = min(int(MAX_LAG_S * GRID_HZ), n // 2)
    if max_lag < 2:
        return float("nan")
    c = signal.correlate(y, x, mode="full", method="fft")
    lags = np.arange(-n + 1, n)
    sel = np.abs(lags) <= max_lag
    c, lags = c[sel], lags[sel]
    k = int(np.argmax(c))
    frac = 0.0
    if 0 < k < len(c) - 1:
        den = c[k - 1] - 2 * c[k] + c[k + 1]
        if den != 0:
            frac = 0.5 * (c[k - 1] - c[k + 1]) / den
    return float((lags[k] + frac) / GRID_HZ)
