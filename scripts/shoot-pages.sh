#!/usr/bin/env bash
# Screenshots of every wizard page of the demo package, in build/shots/: the main page, the
# background window alone, the licence, the folder page, the folder picker, the file-type page,
# the components page with its details open, and the end page after the installation.
# Setup.exe runs under Wine in a virtual desktop on a private Xvfb and is driven by
# scripts/shoot_driver.cc (built here with MinGW).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=build/shots
mkdir -p "$out"
[ -x build/native/tools/vpack/vpack ] ||
  { cmake --preset native >/dev/null && cmake --build --preset native -j8 --target vpack; }
[ -f build/win32/engine/Setup.exe ] ||
  { cmake --preset win32 >/dev/null && cmake --build --preset win32 -j8 --target Setup; }
build/native/tools/vpack/vpack build examples/demo/demo.toml -o "$out/demo.pkg"
# The engine removes its own file when it ends: run a copy.
cp build/win32/engine/Setup.exe "$out/Setup.exe"
i686-w64-mingw32-g++ -O2 -static -o "$out/shoot_driver.exe" scripts/shoot_driver.cc

export VANTRELL_WINEPREFIX=${VANTRELL_WINEPREFIX:-$PWD/build/shots-prefix}
export WINEPREFIX=$VANTRELL_WINEPREFIX WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null
package=$(winepath -w "$out/demo.pkg")

shoot() {
  set -euo pipefail
  drive() { scripts/wine-run.sh "$out/shoot_driver.exe" "$@"; }
  snap() {
    sleep "${2:-1.5}"
    # The virtual desktop sits in the top left corner of the screen.
    import -window root -crop 800x600+0+0 +repage "$out/$1.png"
    echo "$out/$1.png"
  }
  scripts/wine-run.sh explorer /desktop=shot,800x600 "$out/Setup.exe" "$package" &
  trap 'wineserver -k || true' EXIT
  drive wait TFormSetup
  snap 1-main 4
  drive hide-main
  snap 2-background
  drive show-main
  drive click 1005 && drive shown 1020   # Install: the licence (rich text)
  snap 3-licence
  drive click 1001 && drive shown 1005   # Back to the main page
  drive click 1007 && drive shown 20000  # Advanced: the folder page
  snap 4-folders
  drive click 20000 && drive wait TFormDirSel  # "..." of the first folder
  snap 5-folder-picker 3
  drive picker-cancel
  drive click 1004 && drive shown 30000  # Proceed: the file-type page
  snap 6-file-types
  drive click 1004 && drive shown 1011   # Proceed: the components page
  drive toggle 1011                      # the details box
  snap 7-components-details
  drive click 1004 && drive shown 1003   # Proceed: the licence once more
  drive click 1003                       # Yes: the installation runs
  drive shown 1012 || drive shown 1013   # the completion page (or the restart page)
  snap 8-end 2
}
export -f shoot
export out package
scripts/with-display.sh bash -c shoot
