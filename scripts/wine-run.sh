#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix (the emulator of the
# Windows build). VANTRELL_WINEPREFIX picks the prefix; scripts/wine-prefix.sh makes one.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${VANTRELL_WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
[ -d "$WINEPREFIX" ] || "$here/scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null
exec wine "$@"
