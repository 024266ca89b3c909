#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the checks of the Win32 window backend and of the executable's resources under Wine.
# usage: backend-check.sh WINDOWS_BUILD_DIR (the i686 or the x86_64 build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-session.sh"
build=$1
wine_test_start "$build" tests/windows/tarvex-win32-check.exe tarvex-updater.exe
timeout 240 "$WINE" "$build/tests/windows/tarvex-win32-check.exe" \
    "$(windows_path "$build/tarvex-updater.exe")"
