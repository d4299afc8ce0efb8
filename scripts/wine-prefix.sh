#!/usr/bin/env bash
# Makes a fresh 32-bit Wine prefix at $1 (removing an old one), so tests start with a clean
# registry and drive C:.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh DIR}
wineserver_env() { WINEPREFIX="$prefix" "$@"; }
if [ -d "$prefix" ]; then
  wineserver_env wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$(dirname "$prefix")"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEARCH=win32 wineserver_env wineboot -i >/dev/null 2>&1 || WINEARCH=win32 wineserver_env wineboot -i
# Unmanaged windows: without a window manager (Xvfb) Wine would otherwise wait 2 s each time a
# window is hidden or destroyed, and it then draws the title bars itself.
wineserver_env wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver_env wineserver -w
echo "$prefix"
