#!/bin/bash
# SPDX-License-Identifier: MIT
# Unpacks a download (tarvex-updater-1.23-win64.zip, or -win32.zip for i686) into a scratch
# folder: it must hold the program, the README and the licence as text. Then starts the program
# from there under Wine: its window must appear, and its close command must end it with status 0.
# usage: zip-test.sh WINDOWS_OUTPUT_DIR SCRATCH_DIR [x86_64|i686]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
scratch=$2
arch=${3:-x86_64}
case "$arch" in i686) bits=32 ;; *) bits=64 ;; esac
zip_file="$out/tarvex-updater-1.23-win$bits.zip"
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
grep -q "^# Brenlo Tarvex Updater for Quindle Boot" "$scratch/README.txt" || fail "README.txt is not the README"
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
