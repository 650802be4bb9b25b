"""A lab's own lane-change study end to end: a world made with worldgen (its
own scenario name, an open straight road, 3 sections, 8 lane signs), three
participants driven by scripts, a participants file, drivereport. The
outcomes must be as driven, the index one row per drive, and the sections'
distances must add up to the drive's."""
import os
import re
import subprocess

import numpy as np
import pandas as pd
import pytest

from conftest import BIN, DRIVETEST, needs_programs
from drivereport import cli

WORLDGEN = os.path.join(BIN, "tools", "worldgen")
TRACK = """name LcStudy
closed no
speed 60
hills 0
straight 100
section
straight 450
section
straight 450
section
straight 450
"""
SIGNS = [(200, 4), (350, 2), (500, 1), (650, 3), (800, 5), (950, 4), (1100, 2), (1250, 3)]
# Steering (axis x about its centre 32768) held for 1.2 s one way, then 1.2 s
# the other: about one lane (2.4 m) for 4000, two lanes for 7000.
AMPLITUDE = {1: 4000, 2: 7000}
HALF_FRAMES = 120


def drive(world, name: str, script: str) -> str:
    (world / f"{name}.script").write_text(script)
    before = set(os.listdir(world))
    subprocess.run([DRIVETEST, "--headless", "--fixed-frame-ms", "10", "--script", f"{name}.script"], cwd=world,
                   check=True, capture_output=True, timeout=600)
    (log,) = [n for n in set(os.listdir(world)) - before if n.endswith(".txt")]
    target = world.parent / "study" / f"{name}.txt"
    os.replace(world / log, target)
    return str(target)


def script(frames_to: np.ndarray, plan: list[tuple[float, int]], end: int) -> str:
    """Full accelerator; each (distance, lanes) a lane change of that many
    lanes (right +) starting where the straight reference drive reached that
    distance."""
    events = [(0, 32768)]
    for start, lanes in plan:
        frame = int(np.searchsorted(frames_to, start))
        swing = AMPLITUDE[abs(lanes)] * int(np.sign(lanes))
        events += [(frame, 32768 + swing), (frame + HALF_FRAMES, 32768 - swing), (frame + 2 * HALF_FRAMES, 32768)]
    lines = ["frame 0 axis y 0"] + [f"frame {f} axis x {v}" for f, v in sorted(events)]
    return "\n".join(lines + [f"frame {end} keydown 0x01"]) + "\n"


@pytest.fixture(scope="module")
def study(tmp_path_factory):
    root = tmp_path_factory.mktemp("lcstudy")
    (root / "lc.track").write_text(TRACK + "".join(f"sign {s} {lane}\n" for s, lane in SIGNS))
    world = root / "world"
    subprocess.run([WORLDGEN, "--track", str(root / "lc.track"), str(world)], check=True, capture_output=True)
    (root / "study").mkdir()
    # A straight drive to the end of the road: where the car is at each frame.
    ref = pd.read_csv(drive(world, "reference", "frame 0 axis x 32768\nframe 0 axis y 0\nframe 20000 keydown 0x01\n"),
                      sep="\t", skiprows=1, header=None)
    os.remove(root / "study" / "reference.txt")
    reach = ref[2].to_numpy()
    end = len(reach) + 500  # the drive ends at the end of the road before this
    lanes = [3] + [lane for _, lane in SIGNS]
    # On time: each change starts 2 m past the sign's readable point.
    good = [(s - 48, b - a) for (s, _), a, b in zip(SIGNS, lanes, lanes[1:])]
    # Sign 4 (lane 1 to lane 3) late: in lane 2 at the sign, in lane 3 after it.
    late = good[:3] + [(628, 2)] + good[4:]
    # Sign 1 (lane 4) through lane 4 to lane 5: wrong; sign 2 (lane 2) missed in
    # lane 5; back to lane 3 after its late window, then on time again.
    third = [(152, 2), (402, -2), (452, -2)] + good[3:]
    for name, plan in (("good", good), ("late", late), ("third", third)):
        drive(world, name, script(reach, plan, end))
    (root / "participants.csv").write_text("log,participant,condition\ngood.txt,P01,lct\nlate,P02,lct\n"
                                           "third.txt,P03,lct\n")
    status = cli.main([str(root / "study"), "--world", str(world), "--drivetest", DRIVETEST, "--participants",
                       str(root / "participants.csv"), "--out", str(root / "out")])
    assert status == 0
    return root / "out"


@needs_programs
def test_the_outcomes_are_as_driven(study):
    signs = pd.read_csv(study / "signs.csv")
    outcomes = {d: list(g.sort_values("sign")["outcome"]) for d, g in signs.groupby("drive")}
    assert outcomes["good"] == ["right"] * 8
    assert outcomes["late"] == ["right"] * 3 + ["late"] + ["right"] * 4
    assert outcomes["third"] == ["wrong", "missed"] + ["right"] * 6
    done = signs.dropna(subset=["completion_dist_m"])
    assert set(done["outcome"]) == {"right", "late"}
    late = signs[signs["outcome"] == "late"].iloc[0]
    assert 50.0 < late["completion_dist_m"] < 100.0  # past the sign, within one reading distance
    assert signs[signs["outcome"].isin(["wrong", "missed"])]["completion_dist_m"].isna().all()


@needs_programs
def test_the_index_and_the_distances(study):
    page = (study / "report.html").read_text()
    table = page[page.index("<table>"):page.index("</table>")]
    rows = [[re.sub(r"<[^>]+>", "", c) for c in re.findall(r"<td[^>]*>(.*?)</td>", r)]
            for r in re.findall(r"<tr>(.*?)</tr>", table)[1:]]
    assert [r[:3] for r in rows] == [["good", "P01", "lct"], ["late", "P02", "lct"], ["third", "P03", "lct"]]
    metrics = pd.read_csv(study / "metrics.csv", keep_default_na=False)
    dist = metrics[metrics["metric"] == "distance"]
    for drive, rows in dist.groupby("drive"):
        whole = float(rows[rows["scope"] == "whole"]["value"].iloc[0])
        sections = rows[(rows["scope"] == "section") & ~rows["scope_id"].str.contains("#")]
        assert sorted(sections["scope_id"]) == ["0", "1", "2", "3"]  # the lead-in before section 1 is 0
        assert sections["value"].astype(float).sum() == pytest.approx(whole, abs=1e-6)
        assert whole == pytest.approx(1450.0, abs=1.0)  # the drive ends at the end of the road
    lct = metrics[(metrics["scope"] == "whole") & (metrics["metric"] == "lct_mdev")].set_index("drive")["value"]
    assert float(lct["good"]) < float(lct["late"]) < float(lct["third"])
