#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix (the emulator of the
# Windows build). VANTRELL_WINEPREFIX picks the prefix; scripts/wine-prefix.sh makes one.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${VANTRELL_WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# winemenubuilder off: links that the tests create stay in the prefix, and no host process opens
# their targets to read icons while a test holds them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
[ -d "$WINEPREFIX" ] || "$here/scripts/wine-prefix.sh" "$WINEPREFIX" >/dev/null
exec wine "$@"
