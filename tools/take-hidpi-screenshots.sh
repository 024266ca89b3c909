#!/bin/sh
# SPDX-License-Identifier: MIT
# Takes the 200 % screenshots in docs/ from the real X windows of the updater under Xvfb, with
# QT_SCALE_FACTOR=2: the main window and the About box (whose icon shows how sharp it stays).
# Usage: take-hidpi-screenshots.sh <updater>
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
updater="${1:-$root/build/ui/qt/tarvex-updater}"
. "$root/tools/xvfb-session.sh"
trap xvfb_session_stop EXIT
xvfb_session_start 1600x1200x24
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$updater" &
app=$!

main="$(xdotool search --sync --name '^Brenlo Tarvex Updater for Quindle Boot$' | head -n 1)"
sleep 1
import -window "$main" "$root/docs/main-window-200.png"

eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 300)) $((Y + 300)) click 1
xdotool key alt+space
sleep 1
xdotool key a
about="$(xdotool search --sync --name '^About$' | head -n 1)"
sleep 1
import -window "$about" "$root/docs/about-box-200.png"

xdotool key Escape
sleep 1
xdotool mousemove $((X + 300)) $((Y + 300)) click 1 key Escape
wait "$app"
