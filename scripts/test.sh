#!/usr/bin/env bash
# Installs what is missing, builds one configuration (release or asan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
scripts/deps.sh
scripts/build.sh "$config"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "build/$config"
ctest --output-on-failure -j "$(nproc)" --timeout 600
