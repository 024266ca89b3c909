#!/bin/bash
# SPDX-License-Identifier: MIT
# Takes the screenshots of the Windows window in docs/ from the real x86_64 program under Wine
# on Xvfb: the main window (windows-main-window.png) and its About box, reached from the
# keyboard as a user would, with Shift+F10 (windows-about-box.png). Wine draws the frames itself: the X server has no window manager.
# usage: tools/take-windows-screenshots.sh [WINDOWS_X86_64_BUILD]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
here="$root/tests/windows"
. "$here/wine-session.sh"
build=$(cd "${1:-$root/build-windows/x86_64}" && pwd)
wine_test_start "$build" tarvex-updater.exe tests/windows/tarvex-win32-probe.exe

"$WINE" "$build/tarvex-updater.exe" &
app=$!
wine_wait_for_window "$app"
xdotool windowfocus --sync "$xid"
sleep 1
import -window "$xid" "$root/docs/windows-main-window.png"

# The system menu from the focused field; About is its last item (Wine adds "About Wine",
# whose access key is also A).
xdotool key shift+F10
sleep 1
xdotool key End Return
about=$(xdotool search --sync --name '^About$' | head -n 1)
sleep 1
import -window "$about" "$root/docs/windows-about-box.png"
xdotool key Return # OK, the About box's default button
sleep 1

wine_close_window "$build/tests/windows/tarvex-win32-probe.exe" "$app"
echo "screenshots: docs/windows-main-window.png docs/windows-about-box.png"
