#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs the checks of the Win32 window backend and of the executable's resources under Wine.
# usage: backend-check.sh WINDOWS_BUILD_DIR (the i686 or the x86_64 build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-session.sh"
build=$1
wine_test_start "$build" tests/windows/tarvex-win32-check.exe tarvex-updater.exe
# About 20 s here; the i686 checks run in the kernel guest under software emulation, where the
# same takes ten times as long or more. The bound is for a hang, not a measure; shortly before
# it, the Wine processes are listed with their state and the processor time each has taken.
# Its sleep goes with it: a sleep left behind would hold the test's output open.
(
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    sleep 870 &
    sleeper=$!
    wait "$sleeper"
    echo "still running after 870 s; the Wine processes:"
    ps -eo pid,etime,time,stat,args | grep -iE 'wine|\.exe' | grep -v grep
) &
watch=$!
status=0
timeout 900 "$WINE" "$build/tests/windows/tarvex-win32-check.exe" \
    "$(windows_path "$build/tarvex-updater.exe")" || status=$?
kill "$watch" 2>/dev/null || true
exit "$status"
