"""The outputs: metrics.csv (tidy), signs.csv, one HTML page per drive with its
plots, and the study index page. Everything is written into a fresh folder
first and moved into place only when complete, so a failure leaves no
half-written output."""
from __future__ import annotations

import concurrent.futures
import html
import os
import shutil
import tempfile

import numpy as np
import pandas as pd

from . import plots, registry
from .analysis import DriveResult
from .lanechange import SIGN_COLUMNS

METRIC_COLUMNS = ["drive", "participant", "condition", "scope", "scope_id", "metric", "value", "unit"]
STUDY_METRICS = ["distance", "sdlp", "sdlp_lane", "lateral_mean", "lane_exceedances", "speed_mean", "speed_sd",
                 "steering_reversal_rate", "lct_mdev", "lct_mdev_adaptive", "mdev", "lane_changes_right",
                 "late_changes", "lane_change_errors", "missed_changes", "headway_mean", "headway_min", "gap_min",
                 "following_coherence", "following_gain", "following_delay", "frame_time_median", "dropped_frames"]


def metrics_table(results: list[DriveResult]) -> pd.DataFrame:
    rows = [(r.name, r.participant, r.condition, s, i, m, v, u) for r in results for (s, i, m, v, u) in r.rows]
    return pd.DataFrame(rows, columns=METRIC_COLUMNS)


def signs_table(results: list[DriveResult]) -> pd.DataFrame:
    parts = []
    for r in results:
        t = r.signs.copy()
        t.insert(0, "condition", r.condition)
        t.insert(0, "participant", r.participant)
        t.insert(0, "drive", r.name)
        parts.append(t)
    columns = ["drive", "participant", "condition"] + SIGN_COLUMNS
    return pd.concat(parts, ignore_index=True)[columns] if parts else pd.DataFrame(columns=columns)


def _fmt(v, count: bool = False) -> str:
    """A table cell: counts and whole numbers as integers, large values
    without an exponent, the rest to four significant digits."""
    if isinstance(v, (float, np.floating)):
        v = float(v)
        if not np.isfinite(v):
            return ""
        if count or (v == round(v) and abs(v) < 1e15):
            return f"{round(v):d}"
        return f"{v:.1f}" if abs(v) >= 1e4 else f"{v:.4g}"
    return html.escape(str(v))


def _header(name) -> str:
    """A column name that may wrap after its underscores."""
    return html.escape(str(name)).replace("_", "_<wbr>")


def _html_table(df: pd.DataFrame, count_rows: list[bool] | None = None) -> str:
    """count_rows: per row, whether its numbers are counts (a table of metrics
    as rows); else columns named after count metrics are counts."""
    head = "".join(f"<th>{_header(c)}</th>" for c in df.columns)
    col_count = [registry.is_count(str(c)) for c in df.columns]
    body = "".join("<tr>" + "".join(f"<td>{_fmt(v, col_count[j] or bool(count_rows and count_rows[k]))}</td>"
                                     for j, v in enumerate(row)) + "</tr>"
                   for k, row in enumerate(df.itertuples(index=False)))
    return f"<table><tr>{head}</tr>{body}</table>"


def _metric_table(df: pd.DataFrame) -> str:
    """A table with one metric per row (column metric)."""
    return _html_table(df, [registry.is_count(str(m)) for m in df["metric"]])


STYLE = ("<style>body{font-family:sans-serif;margin:1.5em} table{border-collapse:collapse;font-size:90%}"
         "td,th{border:1px solid #bbb;padding:2px 6px;text-align:right} th{background:#eee}"
         ".flag{color:#b00;font-weight:bold} img{max-width:100%}</style>")


# The drive page's plots in their order; each returns False when the drive has
# nothing to show in it (no signs passed, no lead car).
DRIVE_PLOTS = (("lateral.png", plots.plot_lateral), ("signs.png", plots.plot_signs),
               ("speed.png", plots.plot_speed), ("steering.png", plots.plot_steering),
               ("following.png", plots.plot_following), ("frame_time.png", plots.plot_frame_time))


def drive_page(r: DriveResult, folder: str) -> None:
    """The drive's page and its plots in folder."""
    images = [name for name, plot in DRIVE_PLOTS if plot(r, os.path.join(folder, name))]

    m = metrics_table([r])
    whole = m[(m["scope"] == "whole") & ~m["metric"].isin(registry.QUALITY)][["metric", "value", "unit"]]
    sections, markers, rois = (scope_table(m, scope) for scope in ("section", "marker", "roi"))
    flags = r.quality_flags()
    parts = [f"<html><head><meta charset='utf-8'><title>{html.escape(r.name)}</title>{STYLE}</head><body>",
             f"<h1>Drive {html.escape(r.name)}</h1>",
             f"<p>Log {html.escape(r.path)}; world {html.escape(r.world.folder)}; participant "
             f"{html.escape(r.participant) or '-'}; condition {html.escape(r.condition) or '-'}.</p>"]
    for w in r.log.warnings:
        parts.append(f"<p class='flag'>{html.escape(w)}</p>")
    if flags:
        parts.append("<p class='flag'>Data quality: " + html.escape("; ".join(flags)) + "</p>")
    parts.append("<h2>Data quality</h2>")
    parts.append(_metric_table(pd.DataFrame([(k, v, registry.unit(k)) for k, v in r.quality.items()],
                                            columns=["metric", "value", "unit"])))
    parts.append("<h2>Signs</h2>" + (_html_table(r.signs) if len(r.signs) else "<p>No sign passed.</p>"))
    parts.append("<h2>Whole drive</h2>" + _metric_table(whole))
    if len(sections):
        parts.append("<h2>Sections (N: all its stretches; N#k: the k-th stretch, on the page when "
                     f"there are at most {MAX_SCOPE_COLUMNS}; all in metrics.csv)</h2>" + _metric_table(sections))
    if len(markers):
        parts.append("<h2>Markers (M: all its stretches; M#k: the k-th stretch, on the page when "
                     f"there are at most {MAX_SCOPE_COLUMNS}; all in metrics.csv)</h2>" + _metric_table(markers))
    if len(rois):
        parts.append("<h2>Regions of interest</h2>" + _metric_table(rois))
    parts.append("<h2>Plots</h2>" + "".join(f"<p><img src='{i}' alt='{i}'></p>" for i in images))
    parts.append("</body></html>")
    with open(os.path.join(folder, "report.html"), "w", encoding="utf-8") as out:
        out.write("\n".join(parts))


# A page shows each stretch of a section or marker as a column of its own up to
# this many columns; beyond (a closed track driven for many laps) only the
# unions, and the stretches are in metrics.csv.
MAX_SCOPE_COLUMNS = 30


def scope_table(m: pd.DataFrame, scope: str) -> pd.DataFrame:
    """Metrics as rows, the scope's ids as columns (in their order of appearance)."""
    rows = m[m["scope"] == scope]
    if rows.empty:
        return rows
    if rows["scope_id"].nunique() > MAX_SCOPE_COLUMNS:
        rows = rows[~rows["scope_id"].str.contains("#")]
    wide = rows.pivot(index="metric", columns="scope_id", values="value")
    wide = wide.reindex(index=list(dict.fromkeys(rows["metric"])), columns=list(dict.fromkeys(rows["scope_id"])))
    return wide.reset_index()


def drive_page_job(job: tuple[DriveResult, str]) -> str:
    r, folder = job
    os.makedirs(folder)
    drive_page(r, folder)
    return r.name


def study_index(results: list[DriveResult]) -> pd.DataFrame:
    """The index table: one row per drive, with its own participant, condition,
    main whole-drive metrics and data-quality flags."""
    names = {m for r in results for (s, _, m, _, _) in r.rows if s == "whole"}
    cols = [c for c in STUDY_METRICS if c in names]
    rows = [[r.name, r.participant, r.condition] + [r.value(c) for c in cols] + ["; ".join(r.quality_flags())]
            for r in results]
    return pd.DataFrame(rows, columns=["drive", "participant", "condition"] + cols + ["data quality"])


def study_page(results: list[DriveResult], table: pd.DataFrame, folder: str, units: dict[str, str]) -> None:
    """The index: one line per drive with its page, the study table of the
    main metrics and a plot of each per participant and condition."""
    index = study_index(results)
    metrics = list(index.columns[3:-1])
    head = "".join(f"<th>{_header(c)}</th>" for c in index.columns)
    body = []
    for row in index.itertuples(index=False):
        drive, participant, condition, *values, flags = row
        cells = [f"<a href='{html.escape(drive)}/report.html'>{html.escape(drive)}</a>", html.escape(participant),
                 html.escape(condition)]
        cells += [_fmt(v, registry.is_count(c)) for c, v in zip(metrics, values)]
        note = f"<td class='flag'>{html.escape(flags)}</td>" if flags else "<td></td>"
        body.append("<tr>" + "".join(f"<td>{c}</td>" for c in cells) + note + "</tr>")
    images = []
    for metric in metrics:
        name = f"study_{metric}.png"
        if plots.plot_study_metric(table, metric, units.get(metric, ""), os.path.join(folder, name)):
            images.append(name)
    parts = [f"<html><head><meta charset='utf-8'><title>Study</title>{STYLE}</head><body>",
             f"<h1>Study: {len(results)} drives</h1>",
             "<p>metrics.csv: every metric of every drive, section, marker, region of interest and sign; "
             "signs.csv: one row per sign passed per drive.</p>",
             f"<table><tr>{head}</tr>{''.join(body)}</table>",
             "<h2>Main metrics per participant and condition</h2>",
             "".join(f"<img src='{i}' alt='{i}'>" for i in images), "</body></html>"]
    with open(os.path.join(folder, "report.html"), "w", encoding="utf-8") as out:
        out.write("\n".join(parts))


def write_outputs(results: list[DriveResult], out_dir: str, progress=None) -> None:
    """Writes everything into a temporary folder beside out_dir, then moves
    each output into out_dir (replacing earlier ones of the same name). On an
    exception nothing in out_dir has changed and the temporary folder is gone."""
    parent = os.path.dirname(os.path.abspath(out_dir)) or "."
    os.makedirs(parent, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix=".drivereport-", dir=parent)
    try:
        table = metrics_table(results)
        units = dict(zip(table["metric"], table["unit"]))
        table.to_csv(os.path.join(tmp, "metrics.csv"), index=False, float_format="%.10g")
        signs_table(results).to_csv(os.path.join(tmp, "signs.csv"), index=False, float_format="%.10g")
        jobs = [(r, os.path.join(tmp, r.name)) for r in results]
        workers = min(len(jobs), os.cpu_count() or 1)
        if workers > 1:
            # Drawing dominates a study's time; each drive's pages are independent.
            with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
                for k, name in enumerate(pool.map(drive_page_job, jobs)):
                    if progress:
                        progress(f"[{k + 1}/{len(results)}] {name}: report written")
        else:
            for k, job in enumerate(jobs):
                name = drive_page_job(job)
                if progress:
                    progress(f"[{k + 1}/{len(results)}] {name}: report written")
        study_page(results, table, tmp, units)
        os.makedirs(out_dir, exist_ok=True)
        for name in os.listdir(tmp):
            target = os.path.join(out_dir, name)
            if os.path.isdir(target) and not os.path.islink(target):
                shutil.rmtree(target)
            os.replace(os.path.join(tmp, name), target)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
