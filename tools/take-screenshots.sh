#!/bin/sh
# SPDX-License-Identifier: MIT
# Takes the screenshots in docs/ from the real X windows of the updater under Xvfb: the main
# window, its system menu (Alt+Space) and the About box; at a scale of 2 (QT_SCALE_FACTOR=2),
# the main window and the About box, whose icon shows how sharp it stays, as *-200.png.
# Usage: take-screenshots.sh [<updater> [<scale: 1 or 2>]]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
updater="${1:-$root/build/ui/qt/tarvex-updater}"
scale="${2:-1}"
suffix=""
[ "$scale" = 1 ] || suffix="-${scale}00"
. "$root/tools/xvfb-session.sh"
trap xvfb_session_stop EXIT
xvfb_session_start "$((800 * scale))x$((600 * scale))x24"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$updater" &
app=$!

main="$(xdotool search --sync --name '^Brenlo Tarvex Updater for Quindle Boot$' | head -n 1)"
sleep 1
import -window "$main" "$root/docs/main-window$suffix.png"

# The window's own system menu, then its About item by its access key.
eval "$(xdotool getwindowgeometry --shell "$main")"
inside_x=$((X + 150 * scale))
inside_y=$((Y + 150 * scale))
xdotool mousemove "$inside_x" "$inside_y" click 1
xdotool key alt+space
sleep 1
[ "$scale" != 1 ] ||
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$root/docs/system-menu.png"
xdotool key a
about="$(xdotool search --sync --name '^About$' | head -n 1)"
sleep 1
import -window "$about" "$root/docs/about-box$suffix.png"

# Esc ends the About box, then the main window; the program ends with it.
xdotool key Escape
sleep 1
xdotool mousemove "$inside_x" "$inside_y" click 1 key Escape
wait "$app"
