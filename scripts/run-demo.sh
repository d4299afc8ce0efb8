#!/usr/bin/env bash
# Sets up the machine, builds vpack and Setup.exe, makes the demo package and starts Setup.exe
# on it under Wine. Without a display it runs on a virtual one and saves a screenshot
# (build/demo/setup.png).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh
jobs=$(nproc)
cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs" --target vpack
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs" --target Setup UnPentaro

demo=build/demo
mkdir -p "$demo"
build/native/tools/vpack/vpack build examples/demo/demo.toml -o "$demo/demo.pkg"
# The engine removes its own file when it ends: run a copy.
cp build/win32/engine/Setup.exe "$demo/Setup.exe"

export VANTRELL_WINEPREFIX=${VANTRELL_WINEPREFIX:-$PWD/build/demo-prefix}
export WINEPREFIX=$VANTRELL_WINEPREFIX WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null
package=$(winepath -w "$demo/demo.pkg")

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec scripts/wine-run.sh "$demo/Setup.exe" "$package"
fi

# No display: a virtual desktop (which Wine decorates) on Xvfb, then a screenshot.
shoot() {
  scripts/wine-run.sh explorer /desktop=demo,800x600 "$demo/Setup.exe" "$package" &
  for _ in $(seq 100); do
    sleep 0.2
    xwininfo -root -tree 2>/dev/null | grep -q '"Desktop"\|demo' && break
  done
  sleep 4
  import -window root "$demo/setup.png"
  wineserver -k || true
  echo "screenshot: $demo/setup.png"
}
export -f shoot
export demo package
scripts/with-display.sh bash -c shoot
