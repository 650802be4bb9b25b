"""The lane-change task on hand-made drives past a sign."""
import numpy as np
import pytest

from conftest import make_world, straight_drive
from drivereport.analysis import add_adaptive, analyse_drive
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


def ramps(*pieces):
    """A lateral path over distance: (from_d, to_d, from_lat, to_lat) ramps,
    held between them; starts at the first ramp's from_lat."""
    def lat(d):
        x = np.full(len(d), pieces[0][2], float)
        for d0, d1, x0, x1 in pieces:
            share = np.clip((d - d0) / (d1 - d0), 0.0, 1.0)
            x = np.where(d >= d0, x0 + share * (x1 - x0), x)
        return x
    return lat


@pytest.mark.parametrize("lane,path,outcome,completion", [
    # Lane 3 to lane 1, in lane 2 at the sign, into lane 1 (beyond -3.6 m) at 420 m: late.
    (1, ramps((360, 390, 0.0, -2.4), (410, 430, -2.4, -4.8)), "late", 420.0 - 350.0),
    # The same, but lane 1 reached 60 m past the sign: more than one reading distance.
    (1, ramps((360, 390, 0.0, -2.4), (455, 475, -2.4, -4.8)), "wrong", np.nan),
    # Through the named lane 4 (0.6 s in it) to lane 5: wrong, no completion.
    (4, ramps((360, 380, 0.0, 4.8)), "wrong", np.nan),
    # Into lane 4 for 0.6 s, back to lane 3, then into lane 4 to stay: completion at the second entry.
    (4, ramps((360, 365, 0.0, 2.0), (375, 380, 2.0, 0.0), (385, 390, 0.0, 2.4)), "right", 387.5 - 350.0),
    # Lane 3 to lane 4 only after the sign without leaving lane 3 before it: missed.
    (4, ramps((410, 420, 0.0, 2.4)), "missed", np.nan),
])
def test_late_changes_and_held_completion(write_log, lane, path, outcome, completion):
    row = drive_past(write_log, path, lane=lane).iloc[0]
    assert row["outcome"] == outcome
    if np.isnan(completion):
        assert np.isnan(row["completion_dist_m"])
    else:
        assert row["completion_dist_m"] == pytest.approx(completion, abs=0.6)


def test_a_sign_just_after_the_lap_line_is_read_before_it(write_log):
    """Sign at 20 m on a closed 1000 m track: readable from 970 m of the lap
    before; the lane change runs across the lap line."""
    world = make_world([(20.0, 4)], track_length=1000.0, closed=True)
    cols, _ = straight_drive(seconds=20.0, start=900.0)
    du = cols["dist"]
    cols["lat"] = normative_path(du - 970.0, 0.0, 2.4, P)
    cols["dist"] = np.mod(du, 1000.0)
    r = analyse_drive("d", read_drive_log(write_log(**cols)), world, P)
    assert len(r.signs) == 1
    row = r.signs.iloc[0]
    assert (row["sign"], row["outcome"]) == (1, "right")
    assert row["mdev_m"] == pytest.approx(0.0, abs=0.006)
    assert row["completion_dist_m"] == pytest.approx(25.0, abs=0.5)
    assert r.value("lap_wraps") == 1


# The lane change test over its whole course ---------------------------------

@pytest.mark.parametrize("lct_start,lct_length,path,expected", [
    # On the course's path, 0.5 m to the right all the way: 0.5.
    (10.0, 30.0, ramps((360, 390, 0.5, 2.9)), 0.5),
    # Never leaving lane 3: from the readable point (350 m) to the last line
    # (about 800 m), the triangle of the change and 2.4 m after it.
    (10.0, 30.0, ramps((0, 1, 0.0, 0.0)), (2.4 * 30 / 2 + 2.4 * (799.83 - 390)) / (799.83 - 350)),
    # The driver's change (360 ... 390 m) against a course starting at the
    # readable point with 20 m changes: the two ramps' difference.
    (0.0, 20.0, ramps((360, 390, 0.0, 2.4)), None),
])
def test_lct_mdev_over_the_course(write_log, lct_start, lct_length, path, expected):
    cols, _ = straight_drive(seconds=30.0, start=300.0)
    d = cols["dist"]
    cols["lat"] = path(d)
    p = Params(view_dist_m=50.0, lct_start_m=lct_start, lct_length_m=lct_length)
    r = analyse_drive("d", read_drive_log(write_log(**cols)), make_world([(SIGN, 4)], closed=False), p)
    if expected is None:
        # By hand: course 2.4 (d - 350) / 20 on 350 ... 370 and 2.4 after; driver
        # 2.4 (d - 360) / 30 on 360 ... 390. Integral of the difference:
        # 350-360: 1.2 x 10 / 2 ... = area between the ramps over 350 ... 390.
        grid = np.linspace(350.0, 390.0, 400001)
        diff = np.abs(np.clip((grid - 350) / 20, 0, 1) - np.clip((grid - 360) / 30, 0, 1)) * 2.4
        expected = float(np.trapz(diff, grid)) / (d[-1] - 350.0)
    assert r.value("lct_mdev") == pytest.approx(expected, abs=0.01)


def test_sdlp_within_the_lane_leaves_out_the_lane_change(write_log):
    """20 s weaving in lane 3 (0.4 m sine, 10 s period), a 2 s change to lane 4,
    18 s held 0.3 m right of lane 4's centre: SDLP within the lane is the SD of
    the sine's 20 s and the 0.3 m's 18 s together."""
    amplitude = 0.4
    lat = lambda t: np.select([t < 20, t < 22], [amplitude * np.sin(2 * np.pi * t / 10),  # noqa: E731
                                                 1.35 * (t - 20)], 2.7)
    cols, _ = straight_drive(seconds=40.0, lat=lat)
    r = analyse_drive("d", read_drive_log(write_log(**cols)), make_world(), P)
    mean = 0.3 * 18 / 38
    expected = np.sqrt((20 * amplitude ** 2 / 2 + 18 * 0.3 ** 2) / 38 - mean ** 2)
    assert r.value("sdlp_lane") == pytest.approx(expected, abs=0.005)
    assert r.value("sdlp") > 1.0


def test_the_adaptive_model_recovers_the_baseline_start_and_length(write_log):
    """A baseline drive on the course of a 17 m start and 23 m changes: the fit
    gives them back, and the drive's adaptive deviation is nil."""
    signs = [(400.0, 4), (600.0, 2), (800.0, 5), (1000.0, 1), (1200.0, 3)]
    start, length = 17.0, 23.0
    lanes = [3] + [lane for _, lane in signs]
    pieces = [(s - 50 + start, s - 50 + start + length, (a - 3) * 2.4, (b - 3) * 2.4)
              for (s, _), a, b in zip(signs, lanes, lanes[1:])]
    cols, _ = straight_drive(seconds=72.0, start=300.0)
    cols["lat"] = ramps(*pieces)(cols["dist"])
    world = make_world(signs, closed=False)
    r = analyse_drive("d", read_drive_log(write_log(**cols)), world, P, participant="P1", condition="base")
    fits = add_adaptive([r], "base")
    assert fits["P1"] == pytest.approx((start, length), abs=0.3)
    assert r.value("lct_mdev_adaptive") == pytest.approx(0.0, abs=0.01)
    assert r.value("lct_mdev") > 0.05  # the basic model's 10 m and 30 m
