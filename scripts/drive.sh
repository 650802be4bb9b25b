#!/usr/bin/env bash
# Installs what is missing, builds, makes the sample world in world/ when it is
# not there, and drives in it: full screen on a display, otherwise a short
# scripted headless demo drive. Extra arguments go to drivetest.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/deps.sh
scripts/build.sh release
bin="$top/build/release"
world="$top/world"
if [ ! -f "$world/Config.ini" ]; then
  "$bin/tools/worldgen" "$world"
fi
cd "$world"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/drivetest" "$@"
fi
echo "No display: running the scripted demo drive headless in $world"
"$bin/drivetest" --headless --fixed-frame-ms 10 --script "$top/scripts/demo_drive.txt" "$@"
log=$(ls -t "$world"/[0-9]*_[0-9]*.txt 2>/dev/null | head -n 1 || true)
if [ -n "$log" ]; then echo "Drive log: $log"; fi
