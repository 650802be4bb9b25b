#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo drive need,
# only those that are missing. apt-get as root, through sudo otherwise.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libstb-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool fonts-dejavu-core
          python3 python3-pandas python3-matplotlib python3-scipy python3-pytest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
