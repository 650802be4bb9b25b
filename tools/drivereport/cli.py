"""The command: drivereport LOG... [--world DIR] [--out DIR] [--participants FILE]."""
from __future__ import annotations

import argparse
import csv
import os
import re
import sys
import time

from .analysis import QUALITY_DOCS, DriveResult, analyse_drive
from .drivelog import HEADER, drive_name, read_drive_log
from .errors import ReportError
from .following import FOLLOWING_DOCS, FOLLOWING_METRICS
from .lanechange import SIGN_DOCS
from .metrics import METRICS, Params
from .report import write_outputs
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
    p.add_argument("--list-metrics", action="store_true", help="print every metric with its unit and definition")
    return p


def list_metrics() -> str:
    lines = []
    for name, m in METRICS.items():
        lines.append(f"{name} [{m.unit}]: {m.doc}")
    for name, m in FOLLOWING_METRICS.items():
        lines.append(f"{name} [{m.unit}]: {FOLLOWING_DOCS[name]}")
    for name, (unit, doc) in SIGN_DOCS.items():
        lines.append(f"{name} [{unit}]: {doc}")
    for name, (unit, doc) in QUALITY_DOCS.items():
        lines.append(f"{name} [{unit}]: {doc}")
    return "\n".join(lines)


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


def read_participants(path: str) -> dict[str, tuple[str, str]]:
    """log name (file name with or without .txt) -> (participant, condition)."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            rows = list(csv.reader(f))
    except OSError as e:
        raise ReportError(f"{path}: cannot read: {e.strerror}") from None
    except UnicodeDecodeError:
        raise ReportError(f"{path}:1: not a text file") from None
    if not rows:
        raise ReportError(f"{path}:1: empty participants file")
    header = [h.strip().lower() for h in rows[0]]
    if "log" not in header:
        raise ReportError(f"{path}:1: bad header: needs the columns log, participant, condition")
    ci = {c: header.index(c) if c in header else None for c in ("log", "participant", "condition")}
    out = {}
    for k, row in enumerate(rows[1:], start=2):
        if not any(cell.strip() for cell in row):
            continue
        if len(row) != len(header):
            raise ReportError(f"{path}:{k}: {len(row)} fields, the header has {len(header)}")
        cell = lambda c: row[ci[c]].strip() if ci[c] is not None else ""  # noqa: E731
        out[os.path.splitext(os.path.basename(cell("log")))[0]] = (cell("participant"), cell("condition"))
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


def run(argv: list[str]) -> int:
    args = build_parser().parse_args(argv)
    if args.list_metrics:
        print(list_metrics())
        return 0
    if not args.logs:
        raise ReportError("no drive log given (drivereport LOG... ; --help)")
    logs = expand_logs(args.logs)
    names = unique_names(logs)
    participants = read_participants(args.participants) if args.participants else {}
    drivetest = find_drivetest(args.drivetest)
    worlds: dict[str, World] = {}
    results: list[DriveResult] = []
    for k, (path, name) in enumerate(zip(logs, names)):
        t0 = time.perf_counter()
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
                   onset_lat_speed_ms=args.onset_speed, view_dist_m=world.settings["view_dist_m"])
        key = drive_name(path)
        if participants and key not in participants:
            print(f"drivereport: warning: {args.participants}: no line for {key}", file=sys.stderr)
        participant, condition = participants.get(key, ("", ""))
        result = analyse_drive(name, log, world, p, participant, condition)
        results.append(result)
        print(f"[{k + 1}/{len(logs)}] {path}: {len(log.frame)} frames, {len(result.signs)} signs, "
              f"{time.perf_counter() - t0:.1f} s", file=sys.stderr)
    out = args.out or default_out(logs)
    write_outputs(results, out, progress=lambda s: print(s, file=sys.stderr))
    print(f"drivereport: {len(results)} drives; {os.path.join(out, 'report.html')}, metrics.csv, signs.csv",
          file=sys.stderr)
    return 0


def main(argv: list[str] | None = None) -> int:
    try:
        return run(sys.argv[1:] if argv is None else argv)
    except ReportError as e:
        print(f"drivereport: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("drivereport: interrupted; nothing written", file=sys.stderr)
        return 130
