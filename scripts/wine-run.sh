#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix (the emulator of the
# Windows build). VANTRELL_WINEPREFIX picks the prefix; scripts/wine-prefix.sh makes one.
#
# A test entry of its own (cmake/wine_tests.cmake) sets VANTRELL_WINE_TEMPLATE: the prefix is
# first made a fresh copy of that template, the program gets an X display of its own, nothing of
# the prefix is left running afterwards, and the prefix is removed when the program passed.
# VANTRELL_TEST_SHARD=K/N then runs every N-th case of the GoogleTest program, from the K-th.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${VANTRELL_WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# winemenubuilder off: links that the tests create stay in the prefix, and no host process opens
# their targets to read icons while a test holds them. winedbg off: a program that crashes ends
# at once with the fault's address on stderr (winedbg --auto has been seen to hang on a crash
# until ctest's timeout, and the stripped test programs give it no names to show).
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d}

if [ -z "${VANTRELL_WINE_TEMPLATE:-}" ]; then
  [ -d "$WINEPREFIX" ] || "$here/scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null
  exec wine "$@"
fi

"$here/scripts/wine-prefix.sh" --reuse "$VANTRELL_WINE_TEMPLATE" >/dev/null
if [ -d "$WINEPREFIX" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
fi
cp -a "$VANTRELL_WINE_TEMPLATE" "$WINEPREFIX"
rm -f "$WINEPREFIX/.made-by"

# The shard's cases by name on the command line: a variable would also reach the programs that
# the cases start themselves (GoogleTest's own sharding variables would empty their runs).
run() {
  if [ -n "${VANTRELL_TEST_SHARD:-}" ]; then
    local filter
    filter=$(wine "$1" --gtest_list_tests | tr -d '\r' | awk -v shard="$VANTRELL_TEST_SHARD" '
      BEGIN { split(shard, s, "/") }
      /^[^ ]/ { suite = $1; next }
      /^  / { if (n++ % s[2] == s[1] - 1) cases = cases (cases == "" ? "" : ":") suite $1 }
      END { print cases }')
    set -- "$1" "--gtest_filter=${filter:--*}" "${@:2}"
  fi
  local status=0
  wine "$@" || status=$?
  wineserver -k 2>/dev/null || true
  return "$status"
}
export -f run
status=0
VANTRELL_OWN_DISPLAY=1 "$here/scripts/with-display.sh" bash -c 'run "$@"' run "$@" || status=$?
[ "$status" -ne 0 ] || rm -rf "$WINEPREFIX"
exit "$status"
