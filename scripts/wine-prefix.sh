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
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEARCH=win32 wineserver_env wineboot -i >/dev/null 2>&1 || WINEARCH=win32 wineserver_env wineboot -i
wineserver_env wineserver -w
echo "$prefix"
