#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs lintian on the package: an error, or lintian failing to run, fails; warnings are shown.
#   lintian-check.sh DEB_DIR
set -eu
command -v lintian >/dev/null || { echo "lintian is not installed; skipped"; exit 77; }
set -- "$1"/tarvex-updater_*.deb
[ -f "$1" ] || { echo "FAILED: no package (the packaging.deb_builds test makes it)"; exit 1; }
lintian --no-cfg --allow-root --fail-on error --display-info "$1" || {
    echo "FAILED: lintian reports errors"
    exit 1
}
echo "lintian: no errors"
