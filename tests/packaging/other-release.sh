#!/bin/sh
# SPDX-License-Identifier: MIT
# Another release set makes documents that name it: a release 0x01A7 (V1.A7, a letter in its
# minor) is configured from a folder of its own (TARVEX_RELEASE_DIR) in a scratch build, at a
# date other than the commit's, and the documents the package installs are made and checked
# (check-release-documents.sh). Only the documents are built, not the programs.
#   other-release.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/release"
cp "$source_dir/firmware/release/image.bin" "$source_dir/firmware/release/checksums.txt" \
    "$work/release/"
echo 0x01A7 >"$work/release/version.txt"
epoch=1700000000 # 2023-11-14, not the commit's day
export SOURCE_DATE_EPOCH=$epoch
cmake -S "$source_dir" -B "$work/build" -G Ninja -DTARVEX_RELEASE_DIR="$work/release" \
    -DTARVEX_KERNEL_TEST=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
version=$(cat "$work/build/package-version.txt")
case "$version" in
*+fw423) ;; # 0x01A7 in decimal
*) echo "FAIL: package version $version"; exit 1 ;;
esac
cmake --build "$work/build" --target tarvex_dist_compressed tarvex_dist_readme
dist=$work/build/dist
"$(dirname "$0")/check-release-documents.sh" "$dist/documents/org.brenlo.TarvexUpdater.metainfo.xml" \
    "$dist/man" "$dist/changelog.gz" "$dist/README" "$version" V1.A7 "${version%+fw*}" "$epoch"
