#!/bin/bash
# SPDX-License-Identifier: MIT
# Starts the executable (i686 or x86_64) under Wine on a private X server: its window must
# appear with its caption and controls in their starting state (no device attached: empty device fields, Update
# disabled, the built-in version shown), then its close command must end the process cleanly,
# which it does only after the monitor thread has stopped and been joined. EXE, if given, is the
# program to start instead of the build's (an installed or signed one).
# usage: smoke-test.sh WINDOWS_BUILD_DIR SCREENSHOT.png [EXE]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-session.sh"
build=$1
shot=$2
wine_test_start "$build" tarvex-updater.exe tests/windows/tarvex-win32-probe.exe
exe=${3:-"$build/tarvex-updater.exe"}
probe="$build/tests/windows/tarvex-win32-probe.exe"
caption=$WINDOW_CAPTION
fail() { echo "FAILED: $*"; exit 1; }

"$WINE" "$exe" &
app=$!
wine_wait_for_window "$app"
echo "window $xid: \"$(xdotool getwindowname "$xid")\""

listing=$("$WINE" "$probe" list "$caption" | tr -d '\r')
echo "$listing"
expected=(
    "window|visible|enabled"
    "Button|1000|Update|visible|disabled"
    "Button|-1|Device Information:|visible|enabled"
    "Button|-1|File Information:|visible|enabled"
    "Static|-1|Device Version:|visible|enabled"
    "Edit|1008||visible|enabled"
    "Static|-1|File Version:|visible|enabled"
    "Edit|1010|V1.23|visible|enabled"
    "Static|-1|Device:|visible|enabled"
    "Edit|1014||visible|enabled"
    "Button|-1|Update Progress|visible|enabled"
    "msctls_progress32|1017||visible|enabled"
)
[ "$listing" = "$(printf '%s\n' "${expected[@]}")" ] || fail "the window's controls differ from:
$(printf '%s\n' "${expected[@]}")"

mkdir -p "$(dirname "$shot")"
import -window "$xid" "$shot"
echo "screenshot: $shot"

wine_close_window "$probe" "$app"
[ -z "$(xdotool search --name "^${caption}\$" 2>/dev/null || true)" ] || fail "the window stayed"
