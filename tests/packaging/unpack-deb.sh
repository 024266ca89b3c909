#!/bin/sh
# SPDX-License-Identifier: MIT
# Unpacks the package with dpkg-deb -x into a scratch folder.
#   unpack-deb.sh DEB_DIR OUT_DIR
set -eu
set -- "$1"/tarvex-updater_*.deb "$2"
[ -f "$1" ] || { echo "FAILED: no package (the packaging.deb_builds test makes it)"; exit 1; }
rm -rf "$2"
mkdir -p "$2"
dpkg-deb -x "$1" "$2"
