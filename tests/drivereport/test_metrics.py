"""Metrics on hand-made logs whose answers are known by construction."""
import numpy as np
import pytest

from conftest import make_world, straight_drive
from drivereport.analysis import analyse_drive
from drivereport.drivelog import read_drive_log
from drivereport.errors import ReportError
from drivereport.metrics import Params
from drivereport.plots import decimate
from drivereport.roi import read_rois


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


def test_a_section_visited_twice(write_log):
    """The lead-in logged as section 3 (the section column keeps its last
    value), then sections 1, 2 and 3: section 3 is the union of both stretches,
    3#1 and 3#2 each alone, and the sections' distances add up to the drive's."""
    cols, t = straight_drive(seconds=35.0, lat=lambda t: np.where(t < 5, 1.0, 0.0))
    cols["section"] = np.select([t < 5, t < 15, t < 25], [3, 1, 2], 3)
    r = analyse(write_log, **cols)
    v = 60 / 3.6
    assert r.value("duration", "section", "3") == pytest.approx(15.0, abs=0.02)
    assert r.value("duration", "section", "3#1") == pytest.approx(5.0, abs=0.02)
    assert r.value("duration", "section", "3#2") == pytest.approx(10.0, abs=0.02)
    assert r.value("distance", "section", "3") == pytest.approx(15.0 * v, abs=0.2)
    assert r.value("lateral_mean", "section", "3") == pytest.approx(5.0 / 15.0, abs=0.002)
    assert np.isnan(r.value("duration", "section", "1#1"))  # one stretch: only its union row
    sections = sum(r.value("distance", "section", s) for s in ("1", "2", "3"))
    assert sections == pytest.approx(r.value("distance"), abs=1e-6)
    assert r.value("distance") == pytest.approx(cols["dist"][-1] - cols["dist"][0], abs=0.01)


@pytest.mark.parametrize("n", [100, 50_000])
def test_plot_lines_break_at_jumps(n):
    """A NaN goes in before every break, also when the line is decimated."""
    x = np.arange(n, dtype=float)
    y = np.where(x < n // 2, 0.0, 5.0)
    breaks = np.zeros(n, bool)
    breaks[n // 2] = True
    xs, ys = decimate(x, y, breaks)
    gap = np.flatnonzero(np.isnan(ys))
    assert len(gap) == 1
    assert np.all(ys[:gap[0]] == 0.0) and np.all(ys[gap[0] + 1:] == 5.0)
    assert xs[gap[0] - 1] < n // 2 <= xs[gap[0] + 1]


def roi_file(tmp_path, text):
    path = tmp_path / "roi.csv"
    path.write_text("name,kind,start,end,offset\n" + text)
    return str(path)


def test_regions_of_interest(write_log, tmp_path):
    """60 s from 100 m at 60 km/h; marker 3 for t in [10, 20); a sign at 500 m."""
    cols, t = straight_drive(seconds=60.0)
    cols["marker"] = np.where((t >= 10) & (t < 20), 3, 0)
    rois = read_rois(roi_file(tmp_path, "first,time,0,30,\nstretch,distance,200,300,\nm3,marker,3,3,\n"
                                        "s1,sign,1,1,\ns1_after,sign,1,1,50\nm3_before,marker,3,3,-100\n"))
    log = read_drive_log(write_log(**cols))
    r = analyse_drive("d", log, make_world([(500.0, 3)]), Params(view_dist_m=50.0), rois=rois)
    v = 60 / 3.6
    assert r.value("duration", "roi", "first") == pytest.approx(30.0, abs=0.02)
    assert r.value("distance", "roi", "stretch") == pytest.approx(100.0, abs=0.2)
    assert r.value("duration", "roi", "m3") == pytest.approx(10.0, abs=0.02)
    assert r.value("distance", "roi", "s1") == pytest.approx(50.0, abs=0.2)
    assert r.value("distance", "roi", "s1_after") == pytest.approx(50.0, abs=0.2)
    assert r.value("distance", "roi", "m3_before") == pytest.approx(10 * v, abs=0.2)
    assert r.value("sdlp", "roi", "first") == pytest.approx(0.0)


@pytest.mark.parametrize("text,message", [
    ("a,lap,0,10,\n", ":2: unknown kind 'lap'"),
    ("a,time,0,10,\nb,distance,20,10,\n", ":3: end 10 before start 20"),
    ("a,time,0,x,\n", ":2: start, end and offset must be numbers"),
    ("a,time,0,10,\na,time,5,10,\n", ":3: the name 'a' is given twice"),
    ("a,marker,7,7,\n", ":2: the drive"),     # no marker 7 in the drive
    ("a,sign,4,4,\n", ":2: the drive"),       # no sign 4 passed
])
def test_bad_roi_files_name_the_file_and_row(write_log, tmp_path, text, message):
    path = roi_file(tmp_path, text)
    cols, _ = straight_drive(seconds=5.0)
    with pytest.raises(ReportError) as e:
        analyse_drive("d", read_drive_log(write_log(**cols)), make_world(), Params(), rois=read_rois(path))
    assert str(e.value).startswith(path + message)
