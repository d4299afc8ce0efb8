#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian machine (run as root).
# Does nothing when every package is already present.
set -euo pipefail

native=(build-essential cmake ninja-build pkg-config git
        zlib1g-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
        libtomlplusplus-dev libcli11-dev libdeflate-dev
        # libssl-dev: SHA-256 of the bundles vpack writes; openssl and osslsigncode sign one in the tests.
        libssl-dev openssl osslsigncode
        clang libclang-rt-14-dev
        g++-mingw-w64-i686 libz-mingw-w64-dev
        xvfb imagemagick x11-utils xdotool
        # liblnk-utils: lnkinfo, an outside reader of the shell links the engine tests save.
        liblnk-utils)
# fonts-wine: the system fonts of Wine ("MS Sans Serif", Marlett for caption buttons).
wine_fonts=(fonts-wine)
wine_pkgs=(wine wine32:i386 wine64 "${wine_fonts[@]}")

missing=()
for p in "${native[@]}" "${wine_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${native[@]}" "${wine_pkgs[@]}" >/dev/null
