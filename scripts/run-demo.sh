#!/usr/bin/env bash
# Sets up the machine, builds vpack and the Windows programs, makes the demo into one program (a
# bundle of Setup.exe and the package) and starts it under Wine with no arguments, as a user
# double-clicks a download. Without a display it runs on a virtual one and saves a screenshot
# (build/demo/setup.png).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/bootstrap.sh
jobs=$(nproc)
cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs" --target vpack
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs" --target Setup UnPentaro BundleLauncher

demo=build/demo
mkdir -p "$demo"
build/native/tools/vpack/vpack build examples/demo/demo.toml -o "$demo/demo.pkg" \
  --bundle "$demo/VantrellDemoSetup.exe"

export VANTRELL_WINEPREFIX=${VANTRELL_WINEPREFIX:-$PWD/build/demo-prefix}
export WINEPREFIX=$VANTRELL_WINEPREFIX WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null
bundle=$demo/VantrellDemoSetup.exe

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec scripts/wine-run.sh "$bundle"
fi

# No display: a virtual desktop on Xvfb as large as its screen, so that the screenshot of the
# screen is the desktop alone.
shoot() {
  size=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')
  scripts/wine-run.sh explorer /desktop=demo,"${size:-1024x768}" "$bundle" &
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
export demo bundle
scripts/with-display.sh bash -c shoot
