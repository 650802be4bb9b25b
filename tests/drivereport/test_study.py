"""A study of several drives: the index, the participants file, bad logs
left out, and the command's output as a reader sees it."""
import os
import re
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

from conftest import DRIVETEST, SOURCE, log_text, make_world, needs_programs, straight_drive
from drivereport import cli
from drivereport.analysis import analyse_drive
from drivereport.drivelog import read_drive_log
from drivereport.metrics import Params
from drivereport.report import _fmt, write_outputs

STUDY = (("p0", "P01", "baseline", 50.0), ("p1", "P02", "phone", 55.0), ("p2", "P03", "phone", 60.0))


def index_rows(page: str) -> list[list[str]]:
    """The cells of the index table's rows (links reduced to their text)."""
    table = page[page.index("<table>"):page.index("</table>")]
    rows = re.findall(r"<tr>(.*?)</tr>", table)[1:]
    return [[re.sub(r"<[^>]+>", "", c) for c in re.findall(r"<td[^>]*>(.*?)</td>", row)] for row in rows]


def test_the_index_has_one_row_per_drive_with_its_own_participant(tmp_path):
    results = []
    for name, who, condition, speed in STUDY:
        cols, _ = straight_drive(seconds=3.0, speed_kmh=speed)
        path = tmp_path / f"{name}.txt"
        path.write_bytes(log_text(**cols))
        results.append(analyse_drive(name, read_drive_log(str(path)), make_world(), Params(), who, condition))
    results[1].quality["position_jumps"] = 2.0  # a flag on the middle drive only
    write_outputs(results, str(tmp_path / "out"))
    page = (tmp_path / "out" / "report.html").read_text()
    header = [re.sub(r"<[^>]+>", "", h) for h in re.findall(r"<th>(.*?)</th>", page)]
    rows = index_rows(page)
    assert [r[:3] for r in rows] == [[n, w, c] for n, w, c, _ in STUDY]
    speed = header.index("speed_mean")
    assert [float(r[speed]) for r in rows] == [50.0, 55.0, 60.0]
    assert [r[-1] for r in rows] == ["", "2 position jumps", ""]


def study_logs(tmp_path, count=3):
    folder = tmp_path / "study"
    folder.mkdir()
    for k in range(count):
        cols, _ = straight_drive(seconds=2.0)
        (folder / f"p{k}.txt").write_bytes(log_text(**cols))
    return folder


@pytest.mark.parametrize("rows,messages", [
    ("p0,P01,a\np9,P02,a\n", [":3: log 'p9' is not one of the study's logs"]),
    ("p0,P01,a\np0.txt,P02,b\n", [":3: log 'p0.txt' is named again (first on line 2)"]),
    ("p0,,a\np1,P02,a\np5.txt,P03,a\n", [":2: log 'p0' has an empty participant",
                                         ":4: log 'p5.txt' is not one of the study's logs"]),
])
def test_a_bad_participants_file_is_a_line_per_fault(tmp_path, capsys, rows, messages):
    folder = study_logs(tmp_path)
    part = tmp_path / "participants.csv"
    part.write_text("log,participant,condition\n" + rows)
    out = tmp_path / "out"
    assert cli.main([str(folder), "--participants", str(part), "--out", str(out)]) == 1
    err = capsys.readouterr().err.strip().splitlines()
    assert err == [f"drivereport: {part}{m}" for m in messages]
    assert not out.exists()


@needs_programs
def test_skip_bad_leaves_out_a_bad_log_and_writes_the_rest(sample_world, tmp_path, capsys):
    folder = study_logs(tmp_path)
    bad = folder / "p1.txt"
    bad.write_bytes(bad.read_bytes()[:-2] + b"\tx\r\n")
    out = tmp_path / "out"
    common = [str(folder), "--world", str(sample_world), "--drivetest", DRIVETEST, "--out", str(out)]
    assert cli.main(common) == 1
    assert not out.exists()
    capsys.readouterr()
    assert cli.main(common + ["--skip-bad"]) == 2
    err = capsys.readouterr().err
    assert [line for line in err.splitlines() if "left out" in line and str(bad) in line]
    table = pd.read_csv(out / "metrics.csv")
    assert sorted(table["drive"].unique()) == ["p0", "p2"]


def test_a_closed_pipe_is_no_traceback():
    run = subprocess.run(f"'{sys.executable}' -m drivereport --list-metrics | head -1", shell=True,
                         capture_output=True, text=True, env=dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "tools")))
    assert run.stdout.startswith("duration [s]")
    assert "Traceback" not in run.stderr and "Error" not in run.stderr


@pytest.mark.parametrize("value,count,text", [
    (10580.0, True, "10580"), (10580.0, False, "10580"), (3.0, False, "3"), (0.12345, False, "0.1235"),
    (12345.678, False, "12345.7"), (np.nan, True, ""), (np.float64(7.0), True, "7"), (2.6, True, "3"),
])
def test_table_numbers(value, count, text):
    assert _fmt(value, count) == text
