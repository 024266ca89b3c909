#!/bin/bash
# SPDX-License-Identifier: MIT
# Unpacks a download (tarvex-updater-<version>-win64.zip, or -win32.zip for i686) into a scratch
# folder: it must hold the program, the README for whoever unpacked it (not the repository's,
# which is about building) and the licence as text. Then starts the program
# from there under Wine: its window must appear, and its close command must end it with status 0.
# usage: zip-test.sh WINDOWS_OUTPUT_DIR SCRATCH_DIR [x86_64|i686]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
scratch=$2
arch=${3:-x86_64}
case "$arch" in i686) bits=32 ;; *) bits=64 ;; esac
zip_file=$(find "$out" -maxdepth 1 -name "tarvex-updater-*-win$bits.zip" | head -n 1)
zip_file=${zip_file:-"$out/tarvex-updater-<version>-win$bits.zip"}
build="$out/$arch"
fail() { echo "FAILED: $*"; exit 1; }
command -v unzip >/dev/null || { echo "unzip is not installed; skipped"; exit 77; }
[ -f "$zip_file" ] || { echo "$zip_file is not built (tools/build-windows.sh makes it); skipped"; exit 77; }

rm -rf "$scratch"
mkdir -p "$scratch"
unzip -q "$zip_file" -d "$scratch"
for f in tarvex-updater.exe README.txt LICENSE.txt; do
    [ -s "$scratch/$f" ] || fail "$f is not in the zip"
done
grep -q "MIT License" "$scratch/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
"$here/../packaging/check-readme.sh" "$scratch/README.txt" "Tarvex Updater for Windows" \
    "STARTING THE WINDOW" "COMMANDS" "WHEN THE DEVICE IS NOT FOUND, BUSY OR MAY NOT BE OPENED" ||
    fail "README.txt is not the README for whoever unpacked the zip"
if grep -qiw udev "$scratch/README.txt"; then fail "README.txt speaks of udev, which Windows has not"; fi
echo "zip holds: $(cd "$scratch" && ls | tr '\n' ' ')"

. "$here/wine-session.sh"
wine_test_start "$build" tests/windows/tarvex-win32-probe.exe
probe="$build/tests/windows/tarvex-win32-probe.exe"
caption=$WINDOW_CAPTION

(cd "$scratch" && exec "$WINE" tarvex-updater.exe) &
app=$!
wine_wait_for_window "$app"
echo "window $xid from the unpacked zip"
"$WINE" "$probe" list "$caption" | tr -d '\r' | grep -qx "Edit|1010|V1.23|visible|enabled" ||
    fail "the window does not show the built-in version V1.23"

wine_close_window "$probe" "$app"
