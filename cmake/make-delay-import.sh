#!/bin/sh
# make-delay-import.sh PREFIX IMPORT_LIB DLL OUTPUT
# Writes a delay-import library for DLL with every routine of the toolchain's IMPORT_LIB: the DLL
# is loaded at the first call of one of them instead of when the process starts.
# The toolchain's dlltool puts the delay tables into the sections of the ordinary import table,
# where the loader takes them for imports of another DLL; they are moved to sections of their own
# (.didat), which delay_imports.ld places.
set -eu
prefix=$1 import_lib=$2 dll=$3 output=$4
work="$output.d"
rm -rf "$work" && mkdir -p "$work"
{
  printf 'LIBRARY %s\nEXPORTS\n' "$dll"
  "$prefix-nm" -g "$import_lib" | sed -n 's/^.* I __imp__//p' | sort -u
} > "$work/exports.def"
"$prefix-dlltool" -d "$work/exports.def" -y "$work/delay.a" -k
"$prefix-objcopy" --rename-section '.idata$4=.didat$4' --rename-section '.idata$5=.didat$5' \
  --rename-section '.idata$6=.didat$6' --rename-section '.idata$7=.didat$7' "$work/delay.a"
mv "$work/delay.a" "$output"
rm -rf "$work"
