"""The lane-change task on hand-made drives past a sign."""
import numpy as np
import pytest

from conftest import make_world, straight_drive
from drivereport.analysis import analyse_drive
from drivereport.drivelog import read_drive_log
from drivereport.lanechange import normative_path
from drivereport.metrics import Params

SIGN = 400.0  # m along the track; readable from 350 m
P = Params(view_dist_m=50.0, mdev_offset_m=10.0, mdev_length_m=30.0)


def drive_past(write_log, lat_of_dist, lane=4, shown=True):
    cols, t = straight_drive(seconds=30.0, start=300.0)
    d = cols["dist"]
    cols["lat"] = lat_of_dist(d)
    if not shown:
        cols["gap"] = np.full(len(d), 30.0)
    r = analyse_drive("d", read_drive_log(write_log(**cols)), make_world([(SIGN, lane)]), P)
    return r.signs


def along_norm(start_lat, target_lat, offset=0.0):
    def lat(d):
        return normative_path(d - (SIGN - 50.0), start_lat, target_lat, P) + offset
    return lat


@pytest.mark.parametrize("offset,mdev", [(0.0, 0.0), (0.5, 0.5), (-0.5, 0.5)])
def test_mdev_from_the_normative_path(write_log, offset, mdev):
    signs = drive_past(write_log, along_norm(0.0, 2.4, offset))
    assert len(signs) == 1
    assert signs["mdev_m"][0] == pytest.approx(mdev, abs=0.006)  # the log's 0.01 m rounding
    assert signs["outcome"][0] == "right"


@pytest.mark.parametrize("lane,path,outcome,start,reached", [
    (4, (0.0, 2.4), "right", 3, 4),
    (4, (0.0, 0.0), "missed", 3, 3),
    (4, (0.0, -2.4), "wrong", 3, 2),
    (3, (0.0, 0.0), "right", 3, 3),      # the named lane is the lane the car is in
    (1, (2.4, -4.8), "right", 4, 1),
    (5, (0.0, 7.0), "wrong", 3, 6),      # off the road on the right
])
def test_outcome_of_each_sign(write_log, lane, path, outcome, start, reached):
    signs = drive_past(write_log, along_norm(*path), lane=lane)
    row = signs.iloc[0]
    assert (row["outcome"], row["lane_start"], row["lane_reached"]) == (outcome, start, reached)


def test_onset_and_completion_of_the_normative_change(write_log):
    row = drive_past(write_log, along_norm(0.0, 2.4)).iloc[0]
    # The ramp starts 10 m past the readable point at 2.4 m / 30 m x 16.7 m/s = 1.33 m/s
    # (the lateral speed, a difference over +-0.1 s, sees it up to 1.7 m early);
    # it enters lane 4 (beyond 1.2 m) half-way, 25 m past the readable point.
    assert 8.3 <= row["onset_dist_m"] <= 12.0
    assert row["completion_dist_m"] == pytest.approx(25.0, abs=0.5)
    assert row["completion_time_s"] == pytest.approx(25.0 / (60 / 3.6), abs=0.05)


def test_signs_of_a_lead_car_drive_are_not_shown(write_log):
    assert drive_past(write_log, along_norm(0.0, 2.4), shown=False)["outcome"][0] == "not_shown"


def test_a_notice_sign_sets_no_task(write_log):
    cols, _ = straight_drive(seconds=30.0, start=300.0)
    r = analyse_drive("d", read_drive_log(write_log(**cols)), make_world([(SIGN, 3, -1)]), P)
    assert len(r.signs) == 0
