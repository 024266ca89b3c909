#!/bin/sh
# SPDX-License-Identifier: MIT
# The program as it starts, told to end by SIGTERM, SIGHUP and SIGINT: each reaches the window
# through its own handling (EndSignals), so the window ends the way its close button ends it and
# the program exits with status 0, where the default handling would end it by the signal. What
# happens in the middle of an update is EndSignalsTest's (tarvex_qt_tests).
#   tests/qt/end-signal-check.sh build/ui/qt/tarvex-updater-demo
set -eu
program=$1
[ -x "$program" ] || { echo "FAILED: $program is not there"; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Whether the program catches the signal: its bit in SigCgt of /proc/PID/status, once the PID is
# the program's. Before its exec the PID is a copy of this shell, which catches SIGINT itself:
# a SIGINT sent then went to the shell, and the program never had it.
catches() {
    [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$(readlink -f "$program")" ] || return 1
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null || true)
    [ -n "$mask" ] && [ $(((0x$mask >> ($2 - 1)) & 1)) = 1 ]
}

for case in TERM:15 HUP:1 INT:2; do
    signal=${case%:*}
    number=${case#*:}
    QT_QPA_PLATFORM=offscreen "$program" >"$out" 2>&1 &
    app=$!
    # The bounds only keep a broken run from hanging.
    tries=0
    until catches "$app" "$number"; do
        tries=$((tries + 1))
        kill -0 "$app" 2>/dev/null || { cat "$out"; echo "FAILED: ended before SIG$signal"; exit 1; }
        [ "$tries" -lt 300 ] || { kill -KILL "$app"; echo "FAILED: SIG$signal is never caught"; exit 1; }
        sleep 0.1
    done
    kill "-$signal" "$app"
    status=0
    tries=0
    while kill -0 "$app" 2>/dev/null && [ "$tries" -lt 300 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        kill -KILL "$app"
        echo "FAILED: SIG$signal did not end the program"
        exit 1
    fi
    wait "$app" || status=$?
    [ "$status" = 0 ] || { cat "$out"; echo "FAILED: after SIG$signal the program ended with $status"; exit 1; }
    echo "SIG$signal: the window ended, status 0"
done
