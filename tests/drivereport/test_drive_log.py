"""Reading drive logs: bad input as one-line errors, cut-off logs, frame times
and the jumps that split a drive."""
import numpy as np
import pytest

from conftest import log_text, make_world, straight_drive
from drivereport.analysis import analyse_drive
from drivereport.drivelog import HEADER, read_drive_log
from drivereport.errors import ReportError
from drivereport.metrics import Params

GOOD = f"{HEADER}\r\n1000\t0.00\t1.00\t60.0\t0.0\t1\t0\r\n1010\t0.00\t1.17\t60.0\t0.0\t1\t0\r\n"


@pytest.mark.parametrize("text,message", [
    (b"", ":1: not a drive log"),
    (b"\x00\x01binary", ":1: not a drive log"),
    (b"Zeit in ms(GMT),Xpos\r\n", ":1: bad header"),
    ((GOOD + "1020\t0.00\t1.34\t60.0\t0.0\t1\r\n").encode(), ":4: mixed columns: fewer"),
    ((GOOD + "1020\t0.00\t1.34\t60.0\t0.0\t1\t0\t12.5\r\n").encode(), ":4: mixed columns: more"),
    ((GOOD + "1020\t0.00\tabc\t60.0\t0.0\t1\t0\r\n").encode(), ":4: field 'dist' is not a number"),
])
def test_bad_logs_name_the_file_and_line(tmp_path, text, message):
    path = tmp_path / "bad.txt"
    path.write_bytes(text)
    with pytest.raises(ReportError) as e:
        read_drive_log(str(path))
    assert str(path) + message in str(e.value)


def test_a_cut_off_last_line_is_left_out_with_a_warning(tmp_path):
    path = tmp_path / "crash.txt"
    path.write_bytes((GOOD + "1020\t0.00\t1.3").encode())
    log = read_drive_log(str(path))
    assert len(log.frame) == 2 and log.cut_off
    assert log.warnings and ":4: the last line is cut off" in log.warnings[0]
    r = analyse_drive("d", log, make_world(), Params())
    assert r.value("cut_off") == 1.0


def test_frame_times_and_dropped_frames(write_log):
    cols, _ = straight_drive(seconds=10.0)
    # 1000 frames of 10 ms; 5 of them take 35 ms, one 21 ms (over twice the median).
    ft = np.full(len(cols["time_ms"]), 10)
    ft[[100, 200, 300, 400, 500]] = 35
    ft[600] = 21
    cols["time_ms"] = 1_700_000_000_000 + np.concatenate([[0], np.cumsum(ft[1:])])
    r = analyse_drive("d", read_drive_log(write_log(**cols)), make_world(), Params())
    assert r.value("frames") == 1000
    assert r.value("frame_time_median") == 10
    assert r.value("frame_time_max") == 35
    assert r.value("dropped_frames") == 6
    assert r.value("time_jumps") == 0


def test_a_frozen_stretch_is_a_time_jump_and_counts_for_no_time(write_log):
    cols, t = straight_drive(seconds=20.0)
    frozen = t >= 10.0
    cols["time_ms"] = cols["time_ms"] + np.where(frozen, 60_000, 0)  # 60 s of free camera after 10 s
    cols["dist"] = np.where(frozen, cols["dist"] - 60 / 3.6 * 0.0, cols["dist"])
    r = analyse_drive("d", read_drive_log(write_log(**cols)), make_world(), Params())
    assert r.value("time_jumps") == 1
    assert r.value("time_jump_total") == pytest.approx(60.01)
    assert r.value("duration") == pytest.approx(20.0, abs=0.02)
    assert r.value("position_jumps") == 0


def test_a_lap_wrap_and_a_section_jump(write_log):
    # A closed track of 1000 m: from 900 m over the start, then at 25 s a jump
    # from about 317 m back to 117 m (a section jump), driving on.
    cols, t = straight_drive(seconds=40.0, start=900.0)
    d = cols["dist"]
    d = np.where(d >= 1000.0, d - 1000.0, d)
    jump_at = np.flatnonzero(t >= 25.0)[0]
    d[jump_at:] -= 200.0
    cols["dist"] = d
    world = make_world([(80.0, 4), (200.0, 2)], track_length=1000.0)
    r = analyse_drive("d", read_drive_log(write_log(**cols)), world, Params(view_dist_m=50.0))
    assert r.value("lap_wraps") == 1
    assert r.value("position_jumps") == 1
    # Driven: 40 s at 60 km/h, less nothing for the wrap, the jump left out.
    assert r.value("distance") == pytest.approx(40 * 60 / 3.6, abs=1.0)
    # Sign 1 (80 m, readable from 30 m) once, after the wrap: the jump lands
    # past it. Sign 2 (200 m, readable from 150 m) before the jump and again
    # after it.
    assert list(r.signs["sign"]) == [1, 2, 2]
    assert list(r.signs["pass"]) == [1, 1, 2]


@pytest.mark.parametrize("body", [
    "",                                                          # the header alone
    "1000\t0.00\t1.00\t60.0\t0.0\t1\t0\r\n",                     # one line
    "1000\t0.00\t1.00\t60.0\t0.0\t1\t0\r\n1000\t0.00\t1.00\t60.0\t0.0\t1\t0\r\n",  # no time passes
    "1000\t0.00\t1.00\t60.0\t0.0\t1\t0\r\n900\t9.00\t-5.00\t0.0\t0.0\t1\t0\r\n",   # the clock runs back
])
def test_tiny_and_odd_logs_give_a_report(tmp_path, body):
    from drivereport.report import write_outputs
    path = tmp_path / "tiny.txt"
    path.write_bytes((HEADER + "\r\n" + body).encode())
    r = analyse_drive("tiny", read_drive_log(str(path)), make_world([(2.0, 4)]), Params())
    write_outputs([r], str(tmp_path / "out"))
    assert (tmp_path / "out" / "tiny" / "report.html").exists()


def test_the_manuals_three_pandas_lines_read_a_log(tmp_path):
    """docs/drive-log.md's pandas lines, run on a log with a lead car."""
    import os
    import re
    from conftest import SOURCE
    with open(os.path.join(SOURCE, "docs", "drive-log.md"), encoding="utf-8") as f:
        page = f.read()
    code = re.search(r"```python\n(.*?)```", page, re.S).group(1)
    assert len(code.strip().splitlines()) == 3
    cols, _ = straight_drive(seconds=1.0, gap=lambda t: np.full(len(t), 25.0))
    path = tmp_path / "261214_093005.txt"
    path.write_bytes(log_text(**cols))
    scope = {}
    exec(code.replace('"261214_093005.txt"', repr(str(path))), scope)
    log = scope["log"]
    assert list(log.columns) == HEADER.split(",") + ["Abstand"]
    assert len(log) == 100 and log["Ypos"].iloc[0] == 100.0 and (log["Abstand"] == 25.0).all()
    assert log["Zeit in ms(GMT)"].dtype.kind == "i"
