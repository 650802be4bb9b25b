"""The command: outputs, errors without half-written output, participants,
the manual's metric table, and a scripted drive on the sample world end to end."""
import csv
import os
import shutil
import subprocess

import pandas as pd

from conftest import BIN, DRIVETEST, SOURCE, log_text, needs_programs, straight_drive
from drivereport import cli, registry

ANALYSIS_PAGE = os.path.join(SOURCE, "docs", "analysis.md")


def test_the_manual_has_the_registry_table():
    """The analysis manual's metric table is the registry's, word for word
    (python3 -c 'from drivereport import registry; print(registry.markdown_table())'
    in tools/ prints it)."""
    with open(ANALYSIS_PAGE, encoding="utf-8") as f:
        page = f.read()
    assert registry.markdown_table() in page


@needs_programs
def test_errors_leave_nothing_written(sample_world, tmp_path, capsys):
    good = tmp_path / "good.txt"
    cols, _ = straight_drive(seconds=5.0)
    good.write_bytes(log_text(**cols))
    bad = tmp_path / "bad.txt"
    bad.write_bytes(log_text(**cols)[:-2] + b"\t1.5\r\n")  # one field more on the last line
    out = tmp_path / "out"
    status = cli.main([str(good), str(bad), "--world", str(sample_world), "--drivetest", DRIVETEST,
                       "--out", str(out)])
    err = capsys.readouterr().err
    assert status == 1
    assert f"{bad}:501: mixed columns" in err
    assert len(err.strip().splitlines()) <= 3
    assert not out.exists()
    assert not [n for n in os.listdir(tmp_path) if n.startswith(".drivereport-")]


@needs_programs
def test_a_folder_without_a_world_is_an_error(tmp_path, capsys):
    cols, _ = straight_drive(seconds=1.0)
    (tmp_path / "a.txt").write_bytes(log_text(**cols))
    assert cli.main([str(tmp_path / "a.txt"), "--drivetest", DRIVETEST]) == 1
    assert "unreadable world" in capsys.readouterr().err


@needs_programs
def test_a_study_folder_with_participants(sample_world, tmp_path, capsys):
    study = tmp_path / "study"
    study.mkdir()
    for k, speed in enumerate((50.0, 55.0, 60.0)):
        cols, _ = straight_drive(seconds=5.0, speed_kmh=speed)
        (study / f"p{k}.txt").write_bytes(log_text(**cols))
    (study / "notes.txt").write_text("not a drive log\n")
    part = tmp_path / "participants.csv"
    part.write_text("log,participant,condition\np0.txt,P01,baseline\np1,P02,phone\np2,P03,phone\n")
    out = tmp_path / "out"
    assert cli.main([str(study), "--world", str(sample_world), "--drivetest", DRIVETEST, "--out", str(out),
                     "--participants", str(part)]) == 0
    err = capsys.readouterr().err
    assert "[1/3]" in err and "[3/3]" in err
    table = pd.read_csv(out / "metrics.csv", keep_default_na=False)
    assert list(table.columns) == ["drive", "participant", "condition", "scope", "scope_id", "metric", "value",
                                   "unit"]
    speed = table[(table.metric == "speed_mean") & (table.scope == "whole")]
    assert list(zip(speed.drive, speed.participant, speed.condition, speed.value.astype(float))) == [
        ("p0", "P01", "baseline", 50.0), ("p1", "P02", "phone", 55.0), ("p2", "P03", "phone", 60.0)]
    for name in ("report.html", "signs.csv", "p0/report.html", "p0/lateral.png", "study_speed_mean.png"):
        assert (out / name).exists(), name


@needs_programs
def test_a_scripted_drive_on_the_sample_world(sample_world, tmp_path):
    """Lane changes at some signs, none at one, one away from the named lane:
    the sign table says right, missed, right, wrong."""
    world = tmp_path / "world"
    shutil.copytree(sample_world, world)
    shutil.copy(os.path.join(SOURCE, "tests", "drivereport", "lane_changes_script.txt"), world / "s.txt")
    subprocess.run([DRIVETEST, "--headless", "--fixed-frame-ms", "10", "--script", "s.txt"], cwd=world,
                   check=True, capture_output=True, timeout=600)
    logs = [n for n in os.listdir(world) if n.endswith(".txt") and n[:6].isdigit()]
    assert len(logs) == 1
    launcher = os.path.join(BIN, "tools", "drivereport")
    command = [launcher] if os.access(launcher, os.X_OK) else ["python3", "-m", "drivereport"]
    run = subprocess.run(command + [str(world / logs[0]), "--drivetest", DRIVETEST], capture_output=True,
                         text=True, env=dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "tools")))
    assert run.returncode == 0, run.stderr
    out = world / (logs[0][:-4] + "_report")
    with open(out / "signs.csv", newline="") as f:
        signs = list(csv.DictReader(f))
    got = [(int(s["sign"]), int(s["lane_named"]), s["outcome"]) for s in signs]
    # The northbound stretch's signs from the start 150 m before the end of the track.
    assert got == [(4, 4, "right"), (5, 5, "missed"), (7, 2, "right"), (9, 1, "wrong")]
    right = [s for s in signs if s["outcome"] == "right"]
    assert all(float(s["mdev_m"]) < 0.3 for s in right)
    assert all(0 < float(s["onset_dist_m"]) < float(s["completion_dist_m"]) < 50 for s in right)
    table = pd.read_csv(out / "metrics.csv")
    whole = table[table.scope == "whole"].set_index("metric")["value"]
    assert whole["frames"] == 3700 and whole["lap_wraps"] == 1 and whole["position_jumps"] == 0
    assert whole["lane_change_errors"] == 1 and whole["missed_changes"] == 1
    assert (out / "report.html").exists() and (out / logs[0][:-4] / "signs.png").exists()
