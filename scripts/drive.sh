#!/usr/bin/env bash
# Installs what is missing, builds, makes the sample world in world/ when it is
# not there, and drives in it: full screen on a display, otherwise a short
# scripted headless demo drive. Extra arguments go to drivetest. One line per
# step; the tools' own output goes to log files under build/logs/, and a step
# that fails names its log and shows its last lines.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
logs="$top/build/logs"

# Runs a step quietly: "$1" is what it does, "$2" its log file, the rest the command.
step() {
  local what=$1 log=$2
  shift 2
  echo "$what (output in $log)"
  if ! "$@" >"$log" 2>&1; then
    echo "drive.sh: $what failed; the last lines of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
}

scripts/deps.sh
mkdir -p "$logs"
step "Building drivetest (release)" "$logs/build.log" scripts/build.sh release
bin="$top/build/release"
world="$top/world"
if [ ! -f "$world/Config.ini" ]; then
  step "Making the sample world in $world" "$logs/worldgen.log" "$bin/tools/worldgen" "$world"
fi
cd "$world"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  step "Driving in $world" "$logs/drive.log" "$bin/drivetest" "$@"
else
  step "No display: driving the scripted demo drive headless in $world" "$logs/drive.log" \
    "$bin/drivetest" --headless --fixed-frame-ms 10 --script "$top/scripts/demo_drive.txt" "$@"
fi
log=$(ls -t "$world"/[0-9]*_[0-9]*.txt 2>/dev/null | head -n 1 || true)
if [ -n "$log" ]; then echo "Drive log: $log"; fi
