#!/usr/bin/env bash
# Installs what is missing, builds one configuration (release or asan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
scripts/deps.sh
scripts/build.sh "$config"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
(cd "build/$config" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || status=1
# drivereport's tests (pytest, Debian's Python); its end-to-end tests run this
# configuration's drivetest and worldgen.
DT_BIN_DIR="$PWD/build/$config" /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/drivereport || status=1
exit $status
