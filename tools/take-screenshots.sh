#!/bin/sh
# SPDX-License-Identifier: MIT
# Takes the screenshots in docs/ from the real X windows of the updater under Xvfb: the main
# window, its system menu (Alt+Space) and the About box. Usage: take-screenshots.sh <updater>
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
updater="${1:-$root/build/ui/qt/tarvex-updater}"
. "$root/tools/xvfb-session.sh"
trap xvfb_session_stop EXIT
xvfb_session_start
QT_QPA_PLATFORM=xcb "$updater" &
app=$!

main="$(xdotool search --sync --name '^Brenlo Tarvex Updater for Quindle Boot$' | head -n 1)"
sleep 1
import -window "$main" "$root/docs/main-window.png"

# The window's own system menu, then its About item by its access key.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 150)) $((Y + 150)) click 1
xdotool key alt+space
sleep 1
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$root/docs/system-menu.png"
xdotool key a
about="$(xdotool search --sync --name '^About$' | head -n 1)"
sleep 1
import -window "$about" "$root/docs/about-box.png"

# Esc ends the About box, then the main window; the program ends with it.
xdotool key Escape
sleep 1
xdotool mousemove $((X + 150)) $((Y + 150)) click 1 key Escape
wait "$app"
