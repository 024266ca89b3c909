#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts a program on an X server of its own (Xvfb): its window must show with the updater's
# caption, and Esc must end it with status 0. Exits 77 where Xvfb or xdotool is missing.
#   starts-under-x.sh PROGRAM
set -eu
program=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed; skipped"; exit 77; }
done
[ -x "$program" ] || { echo "FAILED: $program is not there"; exit 1; }
. "$here/../../tools/xvfb-session.sh"
out=$(mktemp)
trap 'xvfb_session_stop; rm -f "$out"' EXIT
xvfb_session_start
caption="Brenlo Tarvex Updater for Quindle Boot"
QT_QPA_PLATFORM=xcb "$program" >"$out" 2>&1 &
app=$!
win=""
for _ in $(seq 1 200); do
    win=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
    [ -z "$win" ] || break
    kill -0 "$app" 2>/dev/null || { cat "$out"; echo "FAILED: ended without a window"; exit 1; }
    sleep 0.1
done
[ -n "$win" ] || { kill "$app"; cat "$out"; echo "FAILED: no window \"$caption\""; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "window $win: ${WIDTH}x${HEIGHT}"
xdotool mousemove $((X + 20)) $((Y + 20)) click 1 key Escape
for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    kill "$app"
    echo "FAILED: Esc did not end the program"
    exit 1
fi
status=0
wait "$app" || status=$?
cat "$out"
[ "$status" -eq 0 ] || { echo "FAILED: exit status $status"; exit 1; }
echo "shown and closed"
