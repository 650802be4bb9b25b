"""The command: drivereport LOG... [--world DIR] [--out DIR] [--participants FILE] [--roi FILE]."""
from __future__ import annotations

import argparse
import os
import re
import sys
import time

from . import registry
from .analysis import DriveResult, add_adaptive, analyse_drive
from .drivelog import HEADER, drive_name, read_drive_log
from .errors import ReportError, read_csv_rows
from .metrics import Params
from .report import write_outputs
from .roi import read_rois
from .world import World, find_drivetest, load_world


def build_parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog="drivereport",
        description="Metrics, tables and plots of drivetest drive logs: one drive, or every drive log of a study "
                    "folder.")
    p.add_argument("logs", nargs="*", metavar="LOG", help="drive logs, or folders whose drive logs to read")
    p.add_argument("--world", metavar="DIR", help="working directory of the drives (default: each log's folder)")
    p.add_argument("--out", metavar="DIR", help="output folder (default: LOG_report beside a single log, "
                                                "report beside the logs of several)")
    p.add_argument("--participants", metavar="FILE", help="CSV with columns log, participant, condition")
    p.add_argument("--drivetest", metavar="PATH", help="the simulator program that lists the signs")
    p.add_argument("--exceed-threshold", type=float, metavar="M",
                   help="lane exceedance beyond this lateral offset in m (default: Config.ini MaxValueX)")
    p.add_argument("--reversal-gap", type=float, default=2.0, metavar="DEG",
                   help="steering reversal gap size in degrees (default 2)")
    p.add_argument("--mdev-offset", type=float, default=10.0, metavar="M",
                   help="normative lane change: start this far past the readable point (default 10 m)")
    p.add_argument("--mdev-length", type=float, default=30.0, metavar="M",
                   help="normative lane change: length along the track (default 30 m)")
    p.add_argument("--onset-speed", type=float, default=0.3, metavar="M/S",
                   help="lateral speed towards the named lane that marks a lane-change onset (default 0.3)")
    p.add_argument("--lct-start", type=float, default=10.0, metavar="M",
                   help="lane change test course (lct_mdev): each change starts this far past the sign's "
                        "readable point (default 10 m)")
    p.add_argument("--lct-length", type=float, default=30.0, metavar="M",
                   help="lane change test course: length of each change along the track (default 30 m)")
    p.add_argument("--baseline", metavar="CONDITION",
                   help="the participants file's condition of the baseline drives: fits each participant's "
                        "lane-change start and length for lct_mdev_adaptive")
    p.add_argument("--roi", metavar="FILE", help="CSV of regions of interest: name, kind, start, end[, offset]")
    p.add_argument("--skip-bad", action="store_true",
                   help="leave out a log that cannot be read or analysed (one line each) and write the rest; "
                        "exit status 2")
    p.add_argument("--list-metrics", action="store_true", help="print every metric with its unit and definition")
    return p


def is_drive_log(path: str) -> bool:
    try:
        with open(path, "rb") as f:
            return f.read(len(HEADER)).decode("latin-1") == HEADER
    except OSError:
        return False


def expand_logs(args: list[str]) -> list[str]:
    """Files as given; a folder gives every .txt in it that starts with a drive
    log header, in name order."""
    logs = []
    for a in args:
        if os.path.isdir(a):
            found = sorted(os.path.join(a, n) for n in os.listdir(a)
                           if n.lower().endswith(".txt") and is_drive_log(os.path.join(a, n)))
            if not found:
                raise ReportError(f"{a}: no drive logs in this folder")
            logs.extend(found)
        elif os.path.isfile(a):
            logs.append(a)
        else:
            raise ReportError(f"{a}: no such file or folder")
    return logs


def read_participants(path: str, study: list[str]) -> dict[str, tuple[str, str]]:
    """log name (file name without .txt) -> (participant, condition). Every row
    must name a log of the study (file name, with or without .txt), once, with
    a participant; all faults are reported, one line each."""
    rows = read_csv_rows(path)
    if not rows:
        raise ReportError(f"{path}:1: empty participants file")
    header = [h.strip().lower() for h in rows[0]]
    if "log" not in header or "participant" not in header:
        raise ReportError(f"{path}:1: bad header: needs the columns log, participant, condition")
    ci = {c: header.index(c) if c in header else None for c in ("log", "participant", "condition")}
    known = set(study)
    out: dict[str, tuple[str, str]] = {}
    first_row: dict[str, int] = {}
    faults = []
    for k, row in enumerate(rows[1:], start=2):
        if not any(cell.strip() for cell in row):
            continue
        if len(row) != len(header):
            faults.append(f"{path}:{k}: {len(row)} fields, the header has {len(header)}")
            continue
        cell = lambda c: row[ci[c]].strip() if ci[c] is not None else ""  # noqa: E731
        log = cell("log")
        key = drive_name(log) if log.lower().endswith(".txt") else os.path.basename(log)
        if key not in known:
            faults.append(f"{path}:{k}: log {log!r} is not one of the study's logs")
        elif key in first_row:
            faults.append(f"{path}:{k}: log {log!r} is named again (first on line {first_row[key]})")
        elif not cell("participant"):
            faults.append(f"{path}:{k}: log {log!r} has an empty participant")
        else:
            first_row[key] = k
            out[key] = (cell("participant"), cell("condition"))
    if faults:
        raise ReportError("\n".join(faults))
    return out


def unique_names(logs: list[str]) -> list[str]:
    """Drive names: the log's file name without .txt, with its folder's name
    in front when two logs share a name."""
    names = [drive_name(p) for p in logs]
    for k, p in enumerate(logs):
        if names.count(drive_name(p)) > 1:
            names[k] = os.path.basename(os.path.dirname(os.path.abspath(p))) + "_" + drive_name(p)
    names = [re.sub(r"[^A-Za-z0-9_.-]", "_", n) for n in names]
    if len(set(names)) != len(names):
        raise ReportError("two logs would get the same drive name; give them distinct names")
    return names


def default_out(logs: list[str]) -> str:
    if len(logs) == 1:
        return os.path.splitext(logs[0])[0] + "_report"
    return os.path.join(os.path.dirname(os.path.abspath(logs[0])), "report")


def analyse_logs(args, logs: list[str], names: list[str], participants: dict, rois) -> tuple[list[DriveResult], int]:
    """Every log analysed; with --skip-bad a log that fails is one line and left
    out. Returns the results and the number left out."""
    drivetest = find_drivetest(args.drivetest)
    worlds: dict[str, World] = {}
    results: list[DriveResult] = []
    skipped = 0
    for k, (path, name) in enumerate(zip(logs, names)):
        t0 = time.perf_counter()
        try:
            folder = os.path.abspath(args.world or os.path.dirname(os.path.abspath(path)))
            if folder not in worlds:
                worlds[folder] = load_world(folder, drivetest)
            world = worlds[folder]
            log = read_drive_log(path)
            for w in log.warnings:
                print(f"drivereport: warning: {w}", file=sys.stderr)
            p = Params(exceed_threshold_m=args.exceed_threshold if args.exceed_threshold is not None
                       else world.settings["warn_distance_m"],
                       max_speed_kmh=world.settings["max_speed_kmh"], reversal_gap_deg=args.reversal_gap,
                       mdev_offset_m=args.mdev_offset, mdev_length_m=args.mdev_length,
                       lct_start_m=args.lct_start, lct_length_m=args.lct_length,
                       onset_lat_speed_ms=args.onset_speed, view_dist_m=world.settings["view_dist_m"])
            key = drive_name(path)
            if participants and key not in participants:
                print(f"drivereport: warning: {args.participants}: no line for {key}", file=sys.stderr)
            participant, condition = participants.get(key, ("", ""))
            result = analyse_drive(name, log, world, p, participant, condition, rois)
        except ReportError as e:
            if not args.skip_bad:
                raise
            print(f"drivereport: {e} (left out)", file=sys.stderr)
            skipped += 1
            continue
        results.append(result)
        print(f"[{k + 1}/{len(logs)}] {path}: {len(log.frame)} frames, {len(result.signs)} signs, "
              f"{time.perf_counter() - t0:.1f} s", file=sys.stderr)
    return results, skipped


def run(argv: list[str]) -> int:
    args = build_parser().parse_args(argv)
    if args.list_metrics:
        print(registry.list_text())
        return 0
    if not args.logs:
        raise ReportError("no drive log given (drivereport LOG... ; --help)")
    for name, value in (("--lct-length", args.lct_length), ("--mdev-length", args.mdev_length)):
        if not value > 0:
            raise ReportError(f"{name} {value:g}: the length of a lane change must be positive")
    if args.baseline and not args.participants:
        raise ReportError("--baseline needs --participants (the conditions come from it)")
    logs = expand_logs(args.logs)
    names = unique_names(logs)
    participants = read_participants(args.participants, [drive_name(p) for p in logs]) if args.participants else {}
    rois = read_rois(args.roi) if args.roi else None
    results, skipped = analyse_logs(args, logs, names, participants, rois)
    if not results:
        raise ReportError("no drive left to report")
    if args.baseline:
        fits = add_adaptive(results, args.baseline)
        for who in dict.fromkeys(r.participant for r in results):
            if who in fits:
                print(f"drivereport: {who or '(no participant)'}: adaptive lane change starts "
                      f"{fits[who][0]:.1f} m past the readable point, {fits[who][1]:.1f} m long", file=sys.stderr)
            else:
                print(f"drivereport: warning: {who or '(no participant)'}: no baseline drive "
                      f"({args.baseline}) with signs; no lct_mdev_adaptive", file=sys.stderr)
    out = args.out or default_out(logs)
    write_outputs(results, out, progress=lambda s: print(s, file=sys.stderr))
    print(f"drivereport: {len(results)} drives; {os.path.join(out, 'report.html')}, metrics.csv, signs.csv"
          + (f"; {skipped} logs left out" if skipped else ""), file=sys.stderr)
    return 2 if skipped else 0


def main(argv: list[str] | None = None) -> int:
    try:
        return run(sys.argv[1:] if argv is None else argv)
    except ReportError as e:
        for line in str(e).splitlines():
            print(f"drivereport: {line}", file=sys.stderr)
        return 1
    except BrokenPipeError:
        # The reader went away (drivereport --list-metrics | head): no more
        # output, and none at exit either.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return 1
    except KeyboardInterrupt:
        print("drivereport: interrupted; nothing written", file=sys.stderr)
        return 130
