#!/usr/bin/env bash
# Sizes of Setup.exe and UnPentaro.exe from the win32 build: the files, their sections, and
# each library's share of code, constants and unwind data (from the link maps).
#   bench/size/run.sh   (needs the win32 build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$root/build/win32/shipped/engine
[ -f "$dir/Setup.exe" ] || { echo "build the win32 preset first" >&2; exit 1; }
python3 "$root/bench/size/report.py" "$dir/Setup.exe" "$dir/UnPentaro.exe"
