#!/usr/bin/env bash
# Sets up the machine, builds every configuration and runs every test:
# native core tests (plain and with sanitizers), a short fuzzing run, and the Windows tests
# (in-process control and engine tests, end-to-end runs of Setup.exe) under Wine on virtual
# displays.
#
# The Windows tests mostly wait for windows and processes, so they run in the background while
# the native configurations build at a lower priority: the Windows test binaries are built
# first. A background step's output goes to build/logs/STEP.log and is shown when the step ends;
# every step prints how long it took.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh
jobs=$(nproc)
# Also for the build of the shipped programs inside the win32 build.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
# Shards of the Windows tests at the same time: each has its own prefix and display, and they
# wait more than they compute.
wine_jobs=$((jobs > 4 ? jobs : 4))
logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log

began=$SECONDS
step() { printf '\n=== %s\n' "$*"; }
took() { printf -- '--- %s: %d s (at %d s)\n' "$1" $((SECONDS - $2)) $((SECONDS - began)); }

# Background steps, each in a process group of its own so that an early exit ends all of it.
declare -A pid
background() {
  local name=$1
  shift
  setsid -w bash -c 'SECONDS=0; status=0; "$@" || status=$?; printf -- "--- took %d s\n" $SECONDS; exit $status' \
    "$name" "$@" >"$logs/$name.log" 2>&1 &
  pid[$name]=$!
}
failed=()
finish() {
  local name=$1 status=0
  wait "${pid[$name]}" || status=$?
  unset "pid[$name]"
  step "$name (ended by $((SECONDS - began)) s)"
  cat "$logs/$name.log"
  if [ "$status" -ne 0 ]; then
    echo "*** $name failed (exit $status)"
    failed+=("$name")
  fi
}
stop_background() {
  local name
  for name in "${!pid[@]}"; do kill -- "-${pid[$name]}" 2>/dev/null || true; done
}
trap stop_background EXIT

# Built from its own Wine once; the tests run in copies of it.
background "Wine prefix" scripts/wine-prefix.sh --reuse build/win32/wine/template

t=$SECONDS
step "Windows test binaries"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target ui_tests engine_tests e2e_tests
took "Windows test binaries" "$t"

finish "Wine prefix"
[ ${#failed[@]} -eq 0 ] || exit 1
background "Windows tests under Wine" ctest --preset win32 -j "$wine_jobs"

# Everything from here shares the processors with the Windows tests, and gives way to them.
renice -n 10 $$ >/dev/null

t=$SECONDS
step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"
took "native build and tests" "$t"

t=$SECONDS
step "asan build"
cmake --preset asan >/dev/null
# Only what the tests run: the native build has built the benchmarks.
cmake --build --preset asan -j "$jobs" --target core_tests vpack_tests
took "asan build" "$t"
background "asan tests" ctest --preset asan -j "$jobs"

t=$SECONDS
step "fuzzing the package readers"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
corpus=build/fuzz/corpus
mkdir -p "$corpus"
build/fuzz/fuzz/make_fuzz_seeds "$corpus"
fuzzers=()
for target in build/fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  # Side by side on the one corpus, as libFuzzer's own workers share theirs.
  "$target" -max_total_time="${FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
    "$corpus" >"$logs/$name.log" 2>&1 &
  fuzzers+=("$name:$!")
done
fuzz_failed=0
for entry in "${fuzzers[@]}"; do
  name=${entry%%:*}
  if wait "${entry#*:}"; then
    echo "$name: $(tail -n 1 "$logs/$name.log")"
  else
    echo "*** $name failed:"
    tail -n 40 "$logs/$name.log"
    fuzz_failed=1
  fi
done
took "fuzzing the package readers" "$t"
[ "$fuzz_failed" -eq 0 ] || failed+=("fuzzing the package readers")

t=$SECONDS
step "Windows programs and benchmarks"
cmake --build --preset win32 -j "$jobs"
took "Windows programs and benchmarks" "$t"

finish "asan tests"
finish "Windows tests under Wine"
trap - EXIT
if [ ${#failed[@]} -ne 0 ]; then
  step "failed: ${failed[*]}"
  exit 1
fi
step "all tests passed ($((SECONDS - began)) s)"
