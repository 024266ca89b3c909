#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts the updater on a real X server of its own (Xvfb), waits for its window, lets the
# monitor run for a few seconds, then ends the window with Esc as a user would. The window must
# show, and Esc must end the program with status 0. Prints whatever the program printed, so a
# sanitizer build can be checked end to end. Exits 77 where Xvfb or xdotool is missing.
#   tools/run-under-x.sh build-test-tsan/ui/qt/tarvex-updater
set -eu
program=$1
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
done
[ -x "$program" ] || { echo "FAILED: $program is not there"; exit 1; }
. "$(dirname "$0")/xvfb-session.sh"
out=$(mktemp)
trap 'xvfb_session_stop; rm -f "$out"' EXIT
xvfb_session_start
caption="Brenlo Tarvex Updater for Quindle Boot"
QT_QPA_PLATFORM=xcb "$program" >"$out" 2>&1 &
app=$!
fail() { grep -v XDG_RUNTIME "$out" | head -30; echo "FAILED: $*"; exit 1; }

# The bounds only keep a broken run from hanging.
win=""
for _ in $(seq 1 200); do
    win=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
    [ -z "$win" ] || break
    kill -0 "$app" 2>/dev/null || fail "ended without a window"
    sleep 0.1
done
[ -n "$win" ] || { kill "$app"; fail "no window \"$caption\""; }
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "window $win: ${WIDTH}x${HEIGHT}"
# A few of the monitor's passes before the end.
sleep 3
xdotool mousemove $((X + 20)) $((Y + 20)) click 1 key Escape
ended_cleanly "$app" 10 || fail "after Esc the program $why"
grep -v XDG_RUNTIME "$out" | head -30
echo "shown and closed"
