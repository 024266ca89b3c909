# SPDX-License-Identifier: MIT
# Sourced by the Wine tests: a private X server (Xvfb) and a Wine prefix inside the Windows
# build directory, both taken down when the test ends. Exits with 77 (skipped) where Wine or
# Xvfb is not installed, or the Windows build has not been made.
#   wine_session_start BUILD_DIR   then   "$WINE" program.exe args...
#   windows_path UNIX_PATH         the same file as a path for Windows programs (drive Z:)
# The sourcing script sets $here to this folder.
. "$here/../../tools/xvfb-session.sh"

wine_session_start() {
    local build_dir=$1
    WINE=$(command -v wine64 || true)
    [ -n "$WINE" ] || [ ! -x /usr/lib/wine/wine64 ] || WINE=/usr/lib/wine/wine64
    WINESERVER=$(command -v wineserver || true)
    [ -n "$WINESERVER" ] || [ ! -x /usr/lib/wine/wineserver64 ] || WINESERVER=/usr/lib/wine/wineserver64
    if [ -z "$WINE" ] || [ -z "$WINESERVER" ] || ! command -v Xvfb >/dev/null; then
        echo "wine64 or Xvfb is not installed; skipped"
        exit 77
    fi
    if [ ! -d "$build_dir" ]; then
        echo "$build_dir is not built (tools/build-windows.sh builds it); skipped"
        exit 77
    fi
    export WINEPREFIX="$build_dir/wine-prefix" WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko installer prompts when the prefix is made.
    export WINEDLLOVERRIDES="mscoree,mshtml="

    trap wine_session_stop EXIT
    xvfb_session_start 1024x768x24 || exit 1

    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "creating the Wine prefix $WINEPREFIX"
        "$WINE" wineboot --init >/dev/null 2>&1
        "$WINESERVER" -w
    fi
    # The caption buttons are glyphs of the Marlett font, which this Wine does not put in the
    # prefix by itself.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ ! -f "$fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
        mkdir -p "$fonts" && cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    fi
    # Without a window manager on the X server, Wine draws the windows' frames and captions.
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

wine_session_stop() {
    [ -z "${WINESERVER:-}" ] || "$WINESERVER" -k >/dev/null 2>&1 || true
    xvfb_session_stop
}

windows_path() {
    printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"
}

# The updater's window, as a Windows program under Wine shows it.
WINDOW_CAPTION="Brenlo Tarvex Updater for Quindle Boot"

# Waits for the window of the program whose process is APP_PID and sets $xid to it. The first
# start in a fresh prefix is slow; the bound only keeps a broken run from hanging.
#   wine_wait_for_window APP_PID
wine_wait_for_window() {
    local app=$1
    xid=""
    for _ in $(seq 1 240); do
        xid=$(xdotool search --name "^${WINDOW_CAPTION}\$" 2>/dev/null | head -n1 || true)
        [ -z "$xid" ] || return 0
        kill -0 "$app" 2>/dev/null || { echo "FAILED: the program ended without showing its window"; exit 1; }
        sleep 0.5
    done
    echo "FAILED: no window with the caption \"$WINDOW_CAPTION\""
    exit 1
}

# Gives the window its close command through the probe and expects the process to end with
# status 0, which it does only once its monitor has stopped.
#   wine_close_window PROBE_EXE APP_PID
wine_close_window() {
    local probe=$1 app=$2 status=0
    "$WINE" "$probe" close "$WINDOW_CAPTION" || { echo "FAILED: could not give the window its close command"; exit 1; }
    for _ in $(seq 1 120); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$app" 2>/dev/null; then
        kill "$app"
        echo "FAILED: the program did not end after its close command"
        exit 1
    fi
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || { echo "FAILED: the program ended with status $status"; exit 1; }
    echo "closed: the process ended with status 0"
}
