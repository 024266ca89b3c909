#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the checks of the Win32 window backend and of the executable's resources under Wine.
# usage: backend-check.sh WINDOWS_BUILD_DIR (the x86_64 build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-session.sh"
build=$1
wine_session_start "$build"
check="$build/tests/windows/tarvex-win32-check.exe"
exe="$build/tarvex-updater.exe"
for f in "$check" "$exe"; do
    [ -f "$f" ] || { echo "$f is missing from the Windows build"; exit 1; }
done
timeout 240 "$WINE" "$check" "$(windows_path "$exe")"
