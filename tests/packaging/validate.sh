#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the desktop's own validator on an installed file: desktop-file-validate on the desktop
# entry, appstreamcli (without the network) on the AppStream data. Exits 77 where the validator
# is not installed.
#   validate.sh desktop|metainfo FILE
set -eu
kind=$1
file=$2
case "$kind" in
    desktop) tool=desktop-file-validate ;;
    metainfo) tool=appstreamcli ;;
    *) echo "unknown kind $kind"; exit 2 ;;
esac
command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
[ -f "$file" ] || { echo "FAILED: $file is not installed"; exit 1; }
if [ "$kind" = desktop ]; then
    # desktop-file-validate prints hints and warnings too; any output is a finding.
    out=$(desktop-file-validate "$file" 2>&1) || { echo "$out"; exit 1; }
    [ -z "$out" ] || { echo "FAILED: $out"; exit 1; }
    echo "$file: valid"
else
    appstreamcli validate --no-net --explain "$file"
fi
