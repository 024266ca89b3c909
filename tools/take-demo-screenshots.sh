#!/bin/sh
# SPDX-License-Identifier: MIT
# Takes the demo's screenshots in docs/ from its real X windows under Xvfb: the updater beside
# the simulated device's control window, after a whole update, with the update's closing
# message box up and once it has been dismissed. Usage: take-demo-screenshots.sh <demo>
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="${1:-$root/build/ui/qt/demo/tarvex-updater-demo}"
tmp="$(mktemp -d)"
. "$root/tools/xvfb-session.sh"

app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; xvfb_session_stop; rm -rf "$tmp"' EXIT
# Wide enough for both windows side by side.
xvfb_session_start 1200x560x24
QT_QPA_PLATFORM=xcb "$demo" &
app=$!

main="$(xdotool search --sync --name '^Brenlo Tarvex Updater for Quindle Boot$' | head -n 1)"
control="$(xdotool search --sync --name '^Simulated device$' | head -n 1)"
# The monitor's first search comes after a second; the device is then identified.
sleep 2.5

# Puts the given windows, each as the screen shows it, on one plain canvas around them all.
shoot() {
    out="$1"
    shift
    left=100000 top=100000 right=0 bottom=0 layers=""
    for w in "$@"; do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        import -window "$w" "$tmp/$w.png"
        layers="$layers $w:$X:$Y"
        [ "$X" -lt "$left" ] && left=$X
        [ "$Y" -lt "$top" ] && top=$Y
        [ $((X + WIDTH)) -gt "$right" ] && right=$((X + WIDTH))
        [ $((Y + HEIGHT)) -gt "$bottom" ] && bottom=$((Y + HEIGHT))
    done
    margin=8
    set -- -size "$((right - left + 2 * margin))x$((bottom - top + 2 * margin))" xc:'#c8ccd0'
    for layer in $layers; do
        w=${layer%%:*} rest=${layer#*:}
        set -- "$@" "$tmp/$w.png" -geometry "+$((${rest%%:*} - left + margin))+$((${rest#*:} - top + margin))" -composite
    done
    convert "$@" "$out"
}

# "Update" sits centred at the foot of the window, above its group box's lower edge.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 32)) click 1
box="$(xdotool search --sync --name '^OK$' | head -n 1)"
sleep 1
shoot "$root/docs/demo-update-ok.png" "$main" "$control" "$box"

# The pointer over the box gives it the keyboard; Enter takes its OK button.
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) sleep 0.3 key Return
sleep 1
shoot "$root/docs/demo-after-update.png" "$main" "$control"

# Esc ends the updater's window; the demo ends with it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 150)) $((Y + 40)) click 1 key Escape
wait "$app"
app=""
