#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo drive need,
# only those that are missing. apt-get as root, through sudo otherwise. Prints
# one line; apt-get's own output goes to build/logs/deps.log.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libstb-dev zlib1g-dev libmeshoptimizer-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool fonts-dejavu-core
          python3 python3-pandas python3-matplotlib python3-scipy python3-pytest)
# "scripts/deps.sh windows": also the cross build for Windows and Wine to test it
# (scripts/build-windows.sh, scripts/test-windows.sh).
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64 zip dpkg-dev googletest python3-pil libz-mingw-w64-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
mkdir -p build/logs
log="$(pwd)/build/logs/deps.log"
echo "Installing ${#missing[@]} Debian packages: ${missing[*]} (output in $log)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# sudo resets the environment: the front end is set on apt-get's side of it.
if ! { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update &&
       $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; \
     } </dev/null >"$log" 2>&1; then
  echo "deps.sh: installing the packages failed; the last lines of $log:" >&2
  tail -n 15 "$log" >&2
  exit 1
fi
