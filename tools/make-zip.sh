#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes a zip that two builds of one commit make byte for byte alike: the files at its top level
# in name order, each dated SOURCE_DATE_EPOCH (the commit's time, tools/source-date-epoch.sh)
# in UTC, with fixed permissions and no extra fields (owner, times in Unix form).
#   make-zip.sh ZIP FILE...
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
zip_file=$(realpath -m "$1")
shift
epoch=$("$root/tools/source-date-epoch.sh")
stage=$(mktemp -d "${zip_file%/*}/.zip-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
for f in "$@"; do
    cp "$f" "$stage/"
done
cd "$stage"
for f in *; do
    case "$f" in
        *.exe) chmod 0755 "$f" ;;
        *) chmod 0644 "$f" ;;
    esac
    TZ=UTC touch -d "@$epoch" "$f"
done
rm -f "$zip_file"
# shellcheck disable=SC2046 # the names are the staged files', without spaces
TZ=UTC zip -X -D -q "$zip_file" $(LC_ALL=C ls)
