#!/bin/sh
# SPDX-License-Identifier: MIT
# The real program read as a screen reader reads it: on an X server of its own (Xvfb) with a
# window manager (openbox, which keeps Alt+Space for its own window menu) and a session bus
# with the accessibility bus enabled, atspi_check.py reads the window's tree over AT-SPI and
# reaches the About box from the keyboard. Exits 77, with the reason, where a tool is missing
# or the accessibility bus cannot start.
#   tests/qt/atspi-check.sh build/ui/qt/tarvex-updater
set -eu
program=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "$*; skipped"; exit 77; }

if [ "${2:-}" != "--in-session" ]; then
    for tool in Xvfb xdotool openbox dbus-run-session dbus-send; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
    /usr/bin/python3 -c "import pyatspi" 2>/dev/null || skip "python3-pyatspi is not installed"
    [ -x "$program" ] || { echo "FAILED: $program is not there"; exit 1; }
    dbus-run-session -- true 2>/dev/null || skip "no session bus can start here"
    # A session bus of its own, which ends with the check.
    exec dbus-run-session -- sh "$0" "$program" --in-session
fi

. "$here/../../tools/xvfb-session.sh"
ready=$(mktemp -u)
wm=""
trap '[ -z "$wm" ] || kill "$wm" 2>/dev/null; xvfb_session_stop; rm -f "$ready"' EXIT
xvfb_session_start
# Accessibility on, as a screen reader turns it on; asking starts the accessibility bus.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
    string:ScreenReaderEnabled variant:boolean:true >/dev/null 2>&1 ||
    skip "the accessibility bus did not start"
openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
# The bound only keeps a broken run from hanging.
for _ in $(seq 1 100); do
    [ ! -e "$ready" ] || break
    sleep 0.1
done
[ -e "$ready" ] || { echo "FAILED: the window manager did not start"; exit 1; }
/usr/bin/python3 "$here/atspi_check.py" "$program"
