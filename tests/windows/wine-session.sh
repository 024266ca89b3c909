# SPDX-License-Identifier: MIT
# Sourced by the Wine tests: a private X server (Xvfb) and a Wine prefix inside the Windows
# build directory (i686 or x86_64), both taken down when the test ends. Exits with 77 (skipped)
# where Wine or Xvfb is not installed, the Windows build has not been made, or an i686 build
# meets a machine that cannot run 32-bit programs.
#   wine_test_start BUILD_DIR FILE...   then   "$WINE" program.exe args...
#                                  (FILE: what the test needs, relative to BUILD_DIR)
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
    [ "$(basename "$build_dir")" != i686 ] || wine_can_run_32bit
    # The kernel guest, where the i686 programs run, gives a prefix of its own (where-32bit-runs.sh).
    export WINEPREFIX="${TARVEX_WINE_PREFIX:-$build_dir/wine-prefix}" WINEDEBUG=-all WINEARCH=win64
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

# wine64 hands a 32-bit program to Wine's 32-bit loader (wine32:i386), which runs only where the
# kernel runs 32-bit programs: a kernel built without IA-32 emulation cannot.
wine_can_run_32bit() {
    local loader
    loader=$(command -v wine || true)
    [ -n "$loader" ] || loader=/usr/lib/wine/wine
    if [ ! -x "$loader" ]; then
        echo "Wine's 32-bit part (wine32:i386) is not installed; skipped"
        exit 77
    fi
    if ! "$loader" --version >/dev/null 2>&1; then
        echo "this kernel does not run 32-bit programs ($loader --version fails); skipped." \
            "The test command runs the i686 tests through where-32bit-runs.sh, in the kernel" \
            "test's guest where this kernel runs none."
        exit 77
    fi
}

wine_test_start() {
    local build_dir=$1 f
    shift
    wine_session_start "$build_dir"
    for f in "$@"; do
        [ -f "$build_dir/$f" ] || { echo "$build_dir/$f is missing from the Windows build"; exit 1; }
    done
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
    local probe=$1 app=$2
    "$WINE" "$probe" close "$WINDOW_CAPTION" || { echo "FAILED: could not give the window its close command"; exit 1; }
    ended_cleanly "$app" 60 || { echo "FAILED: after its close command the program $why"; exit 1; }
    echo "closed: the process ended with status 0"
}
