"""Metrics on hand-made logs whose answers are known by construction."""
import numpy as np
import pytest

from conftest import make_world, straight_drive
from drivereport.analysis import analyse_drive
from drivereport.drivelog import read_drive_log
from drivereport.metrics import Params


def analyse(write_log, world=None, params=None, **columns):
    world = world or make_world()
    log = read_drive_log(write_log(**columns))
    return analyse_drive("d", log, world, params or Params(max_speed_kmh=60.0, view_dist_m=50.0))


@pytest.mark.parametrize("amplitude,period", [(0.5, 4.0), (1.2, 10.0), (2.0, 5.0)])
def test_sdlp_of_a_sine_is_amplitude_over_root_two(write_log, amplitude, period):
    cols, _ = straight_drive(seconds=60.0, lat=lambda t: amplitude * np.sin(2 * np.pi * t / period))
    r = analyse(write_log, **cols)
    assert r.value("sdlp") == pytest.approx(amplitude / np.sqrt(2), abs=0.003)
    assert r.value("lateral_mean") == pytest.approx(0.0, abs=0.003)


@pytest.mark.parametrize("amplitude,period,expected", [
    (5.0, 4.0, 29),    # 60 s, a change every 2 s from t = 2 s: 29 changes, each beyond the 2 degree gap
    (5.0, 10.0, 11),   # a change every 5 s
    (0.8, 4.0, 0),     # changes of 1.6 degrees stay inside the gap
])
def test_steering_reversals_of_a_square_wave(write_log, amplitude, period, expected):
    square = lambda t: np.where(np.floor(t / (period / 2)) % 2 == 0, -amplitude, amplitude)  # noqa: E731
    cols, _ = straight_drive(seconds=60.0, steer=square)
    r = analyse(write_log, **cols)
    # One minute of driving: the rate is the count.
    assert r.value("steering_reversal_rate") == pytest.approx(expected, abs=0.01)


def test_time_headway_of_a_constant_gap(write_log):
    # 30 m behind the lead car at 72 km/h (20 m/s): 1.5 s.
    cols, _ = straight_drive(seconds=30.0, speed_kmh=72.0, gap=lambda t: np.full(len(t), 30.0))
    r = analyse(write_log, **cols)
    assert r.value("gap_mean") == pytest.approx(30.0)
    assert r.value("gap_min") == pytest.approx(30.0)
    assert r.value("headway_mean") == pytest.approx(1.5)
    assert r.value("headway_min") == pytest.approx(1.5)
    assert r.value("time_headway_below_1s") == 0.0


def test_time_below_one_second_headway(write_log):
    # Half the drive 10 m behind (0.5 s at 20 m/s), half 40 m behind (2 s).
    cols, _ = straight_drive(seconds=20.0, speed_kmh=72.0, gap=lambda t: np.where(t < 10.0, 10.0, 40.0))
    r = analyse(write_log, **cols)
    assert r.value("time_headway_below_1s") == pytest.approx(10.0, abs=0.02)
    assert r.value("headway_min") == pytest.approx(0.5)


@pytest.mark.parametrize("gain,delay,period", [(0.9, 1.5, 20.0), (1.1, 2.5, 30.0), (0.7, 0.8, 15.0)])
def test_following_a_lead_car_speed_sine(write_log, gain, delay, period):
    """The driver's speed is the lead car's speed sine, delayed and scaled; the
    log holds only the driver's speed and the gap, which grows by the speed
    difference."""
    seconds, dt = 600.0, 0.01
    t = np.arange(0, seconds, dt)
    lead = 20.0 + 3.0 * np.sin(2 * np.pi * t / period)
    own = 20.0 + gain * 3.0 * np.sin(2 * np.pi * (t - delay) / period)
    gap = 40.0 + np.concatenate([[0.0], np.cumsum((lead - own)[:-1] * dt)])
    cols, _ = straight_drive(seconds=seconds, speed_kmh=72.0)
    cols["speed"] = own * 3.6
    cols["dist"] = 100.0 + np.concatenate([[0.0], np.cumsum(own[:-1] * dt)])
    cols["gap"] = gap
    r = analyse(write_log, **cols)
    assert r.value("following_coherence") > 0.95
    assert r.value("following_gain") == pytest.approx(gain, rel=0.05)
    assert r.value("following_delay") == pytest.approx(delay, rel=0.05)
    assert r.value("following_delay_xcorr") == pytest.approx(delay, rel=0.05)
    recovered = r.lead[5000:-5000]
    assert np.abs(recovered - lead[5000:-5000]).max() < 0.3  # m/s


def test_logs_without_a_lead_car_have_no_following_metrics(write_log):
    cols, _ = straight_drive(seconds=10.0)
    r = analyse(write_log, **cols)
    names = {m for _, _, m, _, _ in r.rows}
    assert "sdlp" in names and "gap_mean" not in names and "following_gain" not in names


def test_lane_exceedances_and_time_out_of_the_lanes(write_log):
    # Beyond 6 m twice: 2 s at 6.5 m and 3 s at -7 m.
    lat = lambda t: np.select([(t >= 10) & (t < 12), (t >= 20) & (t < 23)], [6.5, -7.0], 0.0)  # noqa: E731
    cols, _ = straight_drive(seconds=30.0, lat=lat)
    r = analyse(write_log, **cols)
    assert r.value("lane_exceedances") == 2
    assert r.value("lane_exceedance_time") == pytest.approx(5.0, abs=0.02)
    assert r.value("lane_exceedance_longest") == pytest.approx(3.0, abs=0.02)
    assert r.value("time_out_of_lanes") == pytest.approx(5.0, abs=0.02)


def test_marker_spans_and_sections_are_scopes_of_their_own(write_log):
    cols, t = straight_drive(seconds=30.0, lat=lambda t: np.where(t < 10, 0.0, 1.0))
    cols["marker"] = np.where((t >= 10) & (t < 20), 3, 0)
    cols["section"] = np.where(t < 15, 1, 2)
    r = analyse(write_log, **cols)
    assert r.value("lateral_mean", "marker", "3#1") == pytest.approx(1.0)
    assert r.value("duration", "marker", "3#1") == pytest.approx(10.0, abs=0.02)
    assert r.value("lateral_mean", "section", "1") == pytest.approx(5.0 / 15.0, abs=0.002)
    assert r.value("duration", "section", "2") == pytest.approx(15.0, abs=0.02)


def test_speed_above_the_limit(write_log):
    cols, t = straight_drive(seconds=20.0)
    cols["speed"] = np.where(t < 5, 70.0, 50.0)
    r = analyse(write_log, **cols)
    assert r.value("time_above_max_speed") == pytest.approx(5.0, abs=0.02)
    assert r.value("speed_mean") == pytest.approx(55.0, abs=0.02)
    assert r.value("speed_max") == 70.0 and r.value("speed_min") == 50.0
