#!/usr/bin/env bash
# Sets up the machine, builds every configuration and runs every test:
# native core tests (plain and with sanitizers), a short fuzzing run, and the Windows tests
# (in-process engine tests and end-to-end runs of Setup.exe) under Wine on a virtual display.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

for preset in native asan; do
  step "$preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

step "fuzzing the package readers"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
corpus=build/fuzz/corpus
mkdir -p "$corpus"
build/fuzz/fuzz/make_fuzz_seeds "$corpus"
for target in build/fuzz/fuzz/*_fuzz; do
  "$target" -max_total_time="${FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
    "$corpus" 2>&1 | tail -n 1
done

step "Windows build and tests under Wine"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
export VANTRELL_WINEPREFIX="$PWD/build/wineprefix"
scripts/wine-prefix.sh "$VANTRELL_WINEPREFIX" >/dev/null
scripts/with-display.sh ctest --preset win32
WINEPREFIX="$VANTRELL_WINEPREFIX" wineserver -k 2>/dev/null || true
step "all tests passed"
