#!/usr/bin/env bash
# Makes a fresh 32-bit Wine prefix at $1 (removing an old one), so tests start with a clean
# registry and drive C:.
#   wine-prefix.sh [--reuse] DIR
# --reuse keeps a prefix that this script made with the same Wine and that nothing has run in
# since (the test entries' template: they run in copies of it).
set -euo pipefail
reuse=
if [ "${1:-}" = --reuse ]; then
  reuse=1
  shift
fi
prefix=$(realpath -m "${1:?usage: wine-prefix.sh [--reuse] DIR}")
version=$(wine --version)
mkdir -p "$(dirname "$prefix")"
# One maker at a time for a prefix that test entries starting together may all ask for.
exec 9>"$prefix.lock"
flock 9
if [ -n "$reuse" ] && [ -f "$prefix/system.reg" ] && [ "$(cat "$prefix/.made-by" 2>/dev/null)" = "$version" ]; then
  echo "$prefix"
  exit 0
fi
wineserver_env() { WINEPREFIX="$prefix" "$@"; }
if [ -d "$prefix" ]; then
  wineserver_env wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEARCH=win32 wineserver_env wineboot -i >/dev/null 2>&1 || WINEARCH=win32 wineserver_env wineboot -i
# Unmanaged windows: without a window manager (Xvfb) Wine would otherwise wait 2 s each time a
# window is hidden or destroyed, and it then draws the title bars itself.
wineserver_env wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver_env wineserver -w
# The user's folders (Desktop, Documents, ...) are links to the Linux home folder: folders of
# the prefix instead, so that what tests put on one prefix's desktop is not on every prefix's.
for link in "$prefix"/drive_c/users/*/*; do
  if [ -L "$link" ]; then
    rm "$link"
    mkdir "$link"
  fi
done
echo "$version" >"$prefix/.made-by"
echo "$prefix"
