#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts the updater on a real X server of its own (Xvfb), waits for its window, lets the
# monitor run for a few seconds, then ends the window with Esc as a user would. Prints the
# program's exit code and whatever it printed, so a sanitizer build can be checked end to end:
#   tools/run-under-x.sh build-test-tsan/ui/qt/tarvex-updater
set -u
. "$(dirname "$0")/xvfb-session.sh"
tmp="$(mktemp -d)"
trap 'xvfb_session_stop; rm -rf "$tmp"' EXIT
xvfb_session_start || exit 1
QT_QPA_PLATFORM=xcb "$1" > "$tmp/out" 2>&1 &
app=$!
win="$(xdotool search --sync --name '^Brenlo Tarvex Updater for Quindle Boot$' | head -n 1)"
sleep 3
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 150)) $((Y + 150)) click 1 key Escape 2>/dev/null
wait "$app"
rc=$?
echo "exit code $rc"; grep -v XDG_RUNTIME "$tmp/out" | head -30
exit "$rc"
