# SPDX-License-Identifier: MIT
# Sourced by every script that needs a real X server of its own: starts Xvfb on a free display,
# exports DISPLAY, and stops the server with xvfb_session_stop (the caller's EXIT trap calls it).
#   xvfb_session_start [WIDTHxHEIGHTxDEPTH]
xvfb_session_start() {
    _xvfb_display_file=$(mktemp)
    Xvfb -displayfd 1 -screen 0 "${1:-800x600x24}" -nolisten tcp >"$_xvfb_display_file" 2>/dev/null &
    XVFB_PID=$!
    _xvfb_tries=0
    while [ ! -s "$_xvfb_display_file" ] && [ "$_xvfb_tries" -lt 100 ]; do
        sleep 0.1
        _xvfb_tries=$((_xvfb_tries + 1))
    done
    DISPLAY=":$(head -n 1 "$_xvfb_display_file")"
    export DISPLAY
    rm -f "$_xvfb_display_file"
    [ "$DISPLAY" != ":" ] || { echo "Xvfb did not start"; return 1; }
}

xvfb_session_stop() {
    [ -z "${XVFB_PID:-}" ] || kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}

# Waits up to SECONDS for the program APP_PID, started by this shell, to end by itself with
# status 0. Otherwise ends it if it stayed, sets $why ("did not end", "ended with status N") and
# returns 1. The bound only keeps a broken run from hanging.
#   ended_cleanly APP_PID SECONDS
ended_cleanly() {
    _tries=$(($2 * 10))
    while [ "$_tries" -gt 0 ] && kill -0 "$1" 2>/dev/null; do
        sleep 0.1
        _tries=$((_tries - 1))
    done
    if kill -0 "$1" 2>/dev/null; then
        kill "$1"
        why="did not end"
        return 1
    fi
    _status=0
    wait "$1" || _status=$?
    why="ended with status $_status"
    [ "$_status" -eq 0 ]
}
