#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the Debian package of a build with CPack, into a scratch folder of its own.
#   make-deb.sh BUILD_DIR OUT_DIR
set -eu
build=$1
out=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
done
rm -rf "$out"
mkdir -p "$out"
umask 022 # the modes of the package's members (tools/check-reproducible.sh)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out"
set -- "$out"/tarvex-updater_*.deb
[ -f "$1" ] || { echo "FAILED: no package in $out"; exit 1; }
[ "$#" -eq 1 ] || { echo "FAILED: more than one package: $*"; exit 1; }
dpkg-deb --info "$1"
