#!/usr/bin/env bash
# Runs the Windows build (build/windows, scripts/build-windows.sh) in Wine
# beside the Linux release build (build/release) and compares what they write:
# the world of worldgen, the drive log of a headless golden drive, the drive
# record stream in both directions, a windowed drive's picture on Xvfb, and
# the unit-test programs built for Windows. One line per part with its time;
# a failure names the program and shows the last lines of its output.
# DT_WINDOWS_SKIP="worldgen golden stream window unit" leaves out the parts
# named (each says so).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
lin="$top/build/release"
win="$top/build/windows"
work="$top/build/windows-tests"
started=$SECONDS
source scripts/wine-env.sh
wine_ready
rm -rf "$work"
mkdir -p "$work"
failures=0

# part KEY TITLE: starts a part; false (and a line saying so) when
# DT_WINDOWS_SKIP names its key.
part() {
  echo "$2"
  part_started=$SECONDS
  if [[ " ${DT_WINDOWS_SKIP:-} " == *" $1 "* ]]; then
    echo "  skipped (DT_WINDOWS_SKIP)"
    return 1
  fi
}
took() { echo "  ... $((SECONDS - part_started)) s"; }
# fail WHAT [LOG]: counts a failure, names it and shows the log's last lines.
fail() {
  echo "test-windows.sh: FAILED: $1" >&2
  if [ -n "${2:-}" ] && [ -f "$2" ]; then
    echo "  the last lines of $2:" >&2
    tail -n 15 "$2" | sed 's/^/    /' >&2
  fi
  failures=$((failures + 1))
}
newest_log() { ls -t "$1"/[0-9]*_[0-9]*.txt 2>/dev/null | head -n 1; }
# The drive log without its time-stamp column (the first, tab-separated).
without_time() { sed 's/^[^\t]*\t//' "$1"; }
# A copy of the sample world with the lead car on, and the stream's port.
drive_world() {
  cp -r "$work/linux-world" "$1"
  sed -i "s/FuehrAuto=0/FuehrAuto=1/; s/^Port=0/Port=${2:-0}/" "$1/Config.ini"
}

# The Linux sample world: the worlds compared and every drive's world.
(cd "$work" && "$lin/tools/worldgen" linux-world >linux-worldgen.txt 2>&1) ||
  fail "worldgen (Linux)" "$work/linux-worldgen.txt"
if part worldgen "worldgen.exe writes the world worldgen writes"; then
  (cd "$work" && wine64 "$win/worldgen.exe" windows-world >windows-worldgen.txt 2>&1) ||
    fail "worldgen.exe" "$work/windows-worldgen.txt"
  diff -r "$work/linux-world" "$work/windows-world" >"$work/worlds.diff" 2>&1 ||
    fail "worldgen.exe: its world differs from worldgen's" "$work/worlds.diff"
  took
fi

if part golden "The golden drive: drivetest.exe's drive log is drivetest's"; then
  golden=(--headless --fixed-frame-ms 10 --frames 6000 --script "$top/scripts/windows/golden_drive.txt")
  drive_world "$work/golden-linux"
  drive_world "$work/golden-windows"
  (cd "$work/golden-linux" && "$lin/drivetest" "${golden[@]}" >out.txt 2>&1) ||
    fail "drivetest (golden drive)" "$work/golden-linux/out.txt"
  (cd "$work/golden-windows" && wine64 "$win/drivetest.exe" "${golden[@]}" >out.txt 2>&1) ||
    fail "drivetest.exe (golden drive)" "$work/golden-windows/out.txt"
  linux_log=$(newest_log "$work/golden-linux")
  windows_log=$(newest_log "$work/golden-windows")
  if [ -z "$linux_log" ] || [ -z "$windows_log" ]; then
    fail "golden drive: a drive log is missing" "$work/golden-windows/out.txt"
  elif ! diff <(without_time "$linux_log") <(without_time "$windows_log") >"$work/golden.diff"; then
    fail "drivetest.exe: the golden drive's log differs from Linux's ($(grep -c '^<' "$work/golden.diff") lines)" \
      "$work/golden.diff"
  else
    echo "  $(wc -l <"$windows_log") lines, the same"
  fi
  took
fi

# record_stream NAME RECORDER... -- DRIVER...: the recorder on a free port, a
# 10 s drive streaming into it; checks that every frame was recorded.
stream_drive() {
  local name=$1 recorder=$2 driver=$3 port=$4
  local dir="$work/$name"
  drive_world "$dir" "$port"
  (cd "$dir" && $recorder "$port" records.txt >recorder.txt 2>&1) &
  local recorder_pid=$!
  sleep 3
  (cd "$dir" && $driver --headless --fixed-frame-ms 10 --frames 1000 \
     --script "$top/scripts/windows/golden_drive.txt" >out.txt 2>&1) || fail "$name: the drive" "$dir/out.txt"
  # The recorder ends when the drive's stream ends.
  for _ in $(seq 1 30); do kill -0 "$recorder_pid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$recorder_pid" 2>/dev/null; then
    kill "$recorder_pid"
    fail "$name: the recorder did not end with the stream" "$dir/recorder.txt"
  fi
  wait "$recorder_pid" || true
  local records
  records=$(grep -c . "$dir/records.txt" 2>/dev/null || true)
  if [ "${records:-0}" -ne 1000 ]; then
    fail "$name: ${records:-0} records of 1000" "$dir/recorder.txt"
  else
    echo "  $name: 1000 records"
  fi
}
if part stream "driverec.exe records drivetest's stream, driverec records drivetest.exe's"; then
  stream_drive stream-to-windows "wine64 $win/driverec.exe" "$lin/drivetest" 47311
  stream_drive stream-to-linux "$lin/tools/driverec" "wine64 $win/drivetest.exe" 47312
  took
fi

# windowed_drive NAME PROGRAM...: the program in a window on its own Xvfb,
# 800 x 600 without multisampling, chase camera behind the lead car; one
# screenshot (P) at frame 40 of 50 ms.
windowed_drive() {
  local name=$1
  shift
  local dir="$work/$name"
  drive_world "$dir"
  sed -i 's/^\[Display\]\r$/[Display]\r\nMultisample=0\r/; s/^Camera=0/Camera=1/' "$dir/Config.ini"
  printf 'frame 2 keydown 0x2A\nframe 4 keyup 0x2A\nframe 5 keydown 0xC8\nframe 40 keydown 0x19\nframe 41 keyup 0x19\nframe 50 keydown 0x01\n' \
    >"$dir/s.txt"
  mkdir -p "$dir/ScreenShots"
  (cd "$dir" && SDL_AUDIODRIVER=dummy MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 \
     xvfb-run -a -s "-screen 0 1024x768x24" "$@" --windowed --fixed-frame-ms 50 --script s.txt >out.txt 2>&1) ||
    fail "$name: $1" "$dir/out.txt"
}
if part window "A windowed drive of drivetest.exe on Xvfb draws what drivetest draws"; then
  windowed_drive window-linux "$lin/drivetest"
  windowed_drive window-windows wine64 "$win/drivetest.exe"
  if ! /usr/bin/python3 scripts/windows/compare_pictures.py "$work/window-linux/ScreenShots/ScrShot0001.BMP" \
         "$work/window-windows/ScreenShots/ScrShot0001.BMP" >"$work/pictures.txt" 2>&1; then
    fail "drivetest.exe: its picture differs from drivetest's" "$work/pictures.txt"
  else
    echo "  $(cat "$work/pictures.txt")"
  fi
  took
fi

# Left out in Wine: the tests that measure the portable functions against
# the C library (DetMath.WithinOneUlpOverAllFloats: sin and cos over every
# float magnitude; DetMathDouble.CloseToTheCLibrary: the long double ones).
# MinGW's (the x87 instructions, a 66-bit pi) are far off for large
# arguments and near the zeros of sin and cos, so those references hold only
# with glibc. The portable functions are the same arithmetic on both systems:
# their fixed-bits tests run here, and the worlds and the golden drive above
# compare their results.
unit_filter="--gtest_filter=-DetMath.WithinOneUlpOverAllFloats:DetMathDouble.CloseToTheCLibrary"
if part unit "Unit-test programs in Wine"; then
  for t in "$win"/test_*.exe; do
    name=$(basename "$t")
    (cd "$work" && wine64 "$t" "$unit_filter" >"$work/$name.txt" 2>&1) || fail "$name" "$work/$name.txt"
    echo "  $name: $(grep -o '\[  PASSED  \] [0-9]* tests' "$work/$name.txt" || echo 'no result')"
  done
  took
fi

echo "Windows tests: $failures failed, $((SECONDS - started)) s"
[ "$failures" -eq 0 ]
