#!/usr/bin/env bash
# signed_bundle_test.sh BUILD_DIR: the demo as a bundle (by the Windows vpack), signed with
# osslsigncode and a self-signed certificate that openssl makes here, then started under Wine and
# driven by the end-to-end case BundleTest.ASignedBundleStillRuns. The signing runs here, outside
# Wine: a Linux program started from the test program under Wine has been seen to leave the
# Setup.exe started after it unanswering.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$build/bundle-signing
rm -rf "$work" && mkdir -p "$work"
# Wine's drive Z: is the root of this machine.
windows() { echo "Z:${1//\//\\}"; }

export VANTRELL_WINE_TEMPLATE=$build/wine/template
VANTRELL_WINEPREFIX=$build/wine/bundle-signing-vpack \
VPACK_LAUNCHER=$(windows "$build/engine/BundleLauncher.exe") VPACK_SETUP=$(windows "$build/engine/Setup.exe") \
VPACK_UNINSTALLER=$(windows "$build/engine/UnPentaro.exe") \
  "$here/scripts/wine-run.sh" "$build/tools/vpack/vpack.exe" -q build "$(windows "$here/examples/demo/demo.toml")" \
  -o "$(windows "$work/demo.pkg")" --bundle "$(windows "$work/Unsigned.exe")"

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj /CN=Vantrell-test 2>/dev/null
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "Vantrell Demo" \
  -in "$work/Unsigned.exe" -out "$work/Signed.exe" >/dev/null
osslsigncode verify -CAfile "$work/cert.pem" "$work/Signed.exe" | grep -q "Signature verification: ok"

VANTRELL_WINEPREFIX=$build/wine/bundle-signing \
VANTRELL_SIGNED_BUNDLE=$(windows "$work/Signed.exe") VANTRELL_UNSIGNED_BUNDLE=$(windows "$work/Unsigned.exe") \
  "$here/scripts/wine-run.sh" "$build/engine/e2e_tests.exe" --gtest_filter=BundleTest.ASignedBundleStillRuns
