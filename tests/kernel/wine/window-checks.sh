#!/bin/bash
# SPDX-License-Identifier: MIT
# In the kernel test's guest on this machine's root (run-in-guest.sh, with guest-prefix.sh): the
# Win32 window of each word size under Wine, on an X server, against virtual devices behind the
# real hidraw driver, plugged in after the window started. A udev daemon runs and Wine's HID bus
# follows it, as on a desktop. What the window shows is read through Win32 by the probe, in the
# same Wine session:
#   1. the device's name and version appear after the plug, with "Update" enabled;
#   2. Update: the bar at its end and the success message with the table's sum; the device
#      holds the release and then reports it;
#   3. the equal version is refused; with Shift held at the click it goes through;
#   4. a device whose block 2 checksum is wrong: "Checksum error!";
#   5. a device pulled out during the update: the failed step's message, then empty device
#      fields and "Update" disabled; plugged in again, shown again by the same process.
# On this machine it boots the guest and runs itself there.
# usage: window-checks.sh WINDOWS_BUILD_DIR UHID_DEVICE_PROGRAM RELEASE_DIR KERNEL_CACHE WORK_DIR
# Exit codes: 0 pass, 1 fail, 77 skipped (the Windows builds, Wine, qemu or the kernel missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows=$1 uhid_device=$2 release=$3

if [ -z "${TARVEX_WINE_PREFIX:-}" ]; then
    for arch in x86_64 i686; do
        [ -f "$windows/$arch/tarvex-updater.exe" ] ||
            { echo "SKIPPED: $windows/$arch is not built (tools/build-windows.sh)"; exit 77; }
    done
    [ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wine ] ||
        { echo "SKIPPED: Wine with its 32-bit part is not installed"; exit 77; }
    # The Wine prefix with its 32-bit half is the i686 Wine tests' (where-32bit-runs.sh).
    . "$here/../../../tools/test-cache.sh"
    prefixes=$(test_cache_dir wine-prefix)
    exec bash "$here/../run-in-guest.sh" --cache "$4" --work "$5" --share "$windows" \
        --share "$prefixes" --timeout 2400 -- bash "$here/../../windows/guest-prefix.sh" "$prefixes" \
        bash "$0" "$windows" "$uhid_device" "$release"
fi
. "$here/../../../tools/xvfb-session.sh"
. "$here/follow-udev.sh"

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# Wine's errors and the window's own log (its debugger output: why a failed update's transfer
# failed) go to a file of Wine's session, shown with the device's log when a check fails.
WINE_LOG=/tmp/wine.log
# Wine prints debugger output under its exception channel (seh). The session's services take
# this setting from the program that starts them, and their standard error with it.
LOGGED=-all,err+all,warn+seh
export WINEPREFIX=$TARVEX_WINE_PREFIX WINEDEBUG=-all
CAPTION="Brenlo Tarvex Updater for Quindle Boot"
NAME="Brenlo Tarvex for Quindle"
UPDATE=1000 DEVICE_VERSION=1008 DEVICE_NAME=1014
failures=0
DEVICE_LOG=""
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
    if [ -n "$DEVICE_LOG" ]; then
        echo "  the device's last reports (/tmp/$DEVICE_LOG):"
        tail -n 25 "/tmp/$DEVICE_LOG" | sed 's/^/    /'
    fi
    echo "  Wine's log and the window's ($WINE_LOG):"
    tail -n 25 "$WINE_LOG" | sed 's/^/    /'
}
step() { echo "--- $*"; }

# The release the window writes, from the files it was built from.
RELEASE_VERSION=$(printf 'V%d.%02X' $(($(cat "$release/version.txt") >> 8)) $(($(cat "$release/version.txt") & 0xFF)))
TABLE_SUM=$(python3 -c 'import sys; print("0x%08X" % (sum(int(l, 16) for l in open(sys.argv[1]) if l.strip()) & 0xFFFFFFFF))' "$release/checksums.txt")
SUCCESS="OK|Update and Verify OK!|CheckSum:$TABLE_SUM|Release $RELEASE_VERSION"

trap '"$WINESERVER" -k 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; xvfb_session_stop' EXIT
xvfb_session_start 1024x768x24
# The session's services start here and keep this standard error: Wine's log.
WINEDEBUG=$LOGGED "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>>"$WINE_LOG"
wine_follows_udev "$WINE64" "$WINESERVER"

probe() { "$LOADER" "$PROBE" "$1" "$CAPTION" "${@:2}" 2>/dev/null | tr -d '\r'; }
# Waits up to SECONDS until COMMAND's output is EXPECTED; says what it last was otherwise.
# Under software emulation a Wine process takes a second or more to start.
wait_for() {
    local seconds=$1 expected=$2 last=""
    shift 2
    local until=$(($(date +%s) + seconds))
    while [ "$(date +%s)" -lt "$until" ]; do
        last=$("$@" || true)
        [ "$last" != "$expected" ] || return 0
        sleep 1
    done
    echo "  waited ${seconds} s for \"$expected\" from '$*', last \"$last\""
    return 1
}
# Waits up to SECONDS until the window shows EXPECTED as "name|version|Update's state", in one
# probe; says what it last showed otherwise.
wait_shown() {
    local last
    last=$(probe wait-shown "$1" "$2" text:$DEVICE_NAME text:$DEVICE_VERSION state:$UPDATE) &&
        return 0
    echo "  waited $1 s for \"$2\", the window showed \"$last\""
    return 1
}

# A virtual device that lives until its input ends; its log of every report, and its count at
# the end, go to LOG.
DEVICE_PID=""
plug() {
    local log=$1
    shift
    DEVICE_LOG=$log
    mkfifo "/tmp/device.in.$$.$log" 2>/dev/null || true
    "$uhid_device" --stdin --trace "$@" <"/tmp/device.in.$$.$log" >"/tmp/$log" 2>&1 &
    DEVICE_PID=$!
    exec 9>"/tmp/device.in.$$.$log"
}
unplug() {
    exec 9>&-
    wait "$DEVICE_PID" || true
}
# Clicks "Update" (with Shift held or not) and gives the message box's caption and text. The
# wait is one probe that looks for the box itself: a probe started every second would take the
# emulated machine from the update for seconds at a time.
update_says() {
    probe "$1" $UPDATE >/dev/null
    probe wait-message 240 || true
}

for size in 64:x86_64:$WINE64 32:i686:/usr/lib/wine/wine; do
    bits=${size%%:*} rest=${size#*:}
    arch=${rest%%:*} LOADER=${rest#*:}
    PROBE="$windows/$arch/tests/windows/tarvex-win32-probe.exe"
    step "the $bits-bit window"
    WINEDEBUG=$LOGGED "$LOADER" "$windows/$arch/tarvex-updater.exe" 2>>"$WINE_LOG" &
    window=$!
    wait_for 180 up sh -c "'$LOADER' '$PROBE' state '$CAPTION' $UPDATE >/dev/null 2>&1 && echo up" ||
        { fail "$bits-bit: the window did not appear"; kill $window; continue; }

    step "$bits-bit 1: plugged in after the window started"
    plug "device-$bits-a" --version 0x0100 --knows-release
    wait_shown 120 "$NAME|V1.00|enabled" || fail "$bits-bit: the plugged device was not shown"

    step "$bits-bit 2: Update"
    message=$(update_says click)
    [ "$message" = "$SUCCESS" ] || fail "$bits-bit: the update ended with \"$message\", not \"$SUCCESS\""
    # The bar's range is a step for each of the 35 blocks and one for the closing version.
    bar=$(probe progress)
    [ "$bar" = 36/36 ] || fail "$bits-bit: the bar stood at $bar, not at 36 of 36"
    probe ok
    wait_shown 60 "$NAME|$RELEASE_VERSION|enabled" || fail "$bits-bit: the device did not report the release"

    step "$bits-bit 3: the version gate"
    message=$(update_says click)
    [ "$message" = "Error|Device version is equal to File version|Can't be Updated!" ] ||
        fail "$bits-bit: an equal version gave \"$message\""
    probe ok
    wait_shown 30 "$NAME|$RELEASE_VERSION|enabled" || true
    message=$(update_says shift-click)
    [ "$message" = "$SUCCESS" ] || fail "$bits-bit: with Shift held, the equal version gave \"$message\""
    probe ok
    unplug
    grep -q "blocks programmed: 70" "/tmp/device-$bits-a" ||
        fail "$bits-bit: the device saw $(tail -1 "/tmp/device-$bits-a")"
    wait_shown 30 "||disabled" || fail "$bits-bit: the unplugged device stayed in the window"

    step "$bits-bit 4: a wrong checksum"
    plug "device-$bits-b" --version 0x0100 --wrong-checksum-block 2
    wait_shown 120 "$NAME|V1.00|enabled" || fail "$bits-bit: the second device was not shown"
    message=$(update_says click)
    [ "$message" = "Error|Checksum error!" ] || fail "$bits-bit: a wrong block 2 checksum gave \"$message\""
    probe ok
    unplug
    wait_shown 30 "||disabled" || fail "$bits-bit: the unplugged device stayed in the window"

    step "$bits-bit 5: pulled out during the update, then plugged in again"
    # Gone once it has taken the erase of block 12, in the middle of the blocks, however many
    # keep-alives came before the click.
    plug "device-$bits-c" --version 0x0100 --unplug-at-erase 12
    wait_shown 120 "$NAME|V1.00|enabled" || fail "$bits-bit: the third device was not shown"
    message=$(update_says click)
    [ "$message" = "Error|Device Rom Erase error!" ] ||
        fail "$bits-bit: a device pulled out at an erase gave \"$message\""
    probe ok
    wait_shown 30 "||disabled" || fail "$bits-bit: the pulled-out device stayed in the window"
    unplug
    plug "device-$bits-d" --version 0x0100
    wait_shown 120 "$NAME|V1.00|enabled" || fail "$bits-bit: plugged in again, the device was not shown"
    kill -0 $window 2>/dev/null || fail "$bits-bit: the window's process ended"
    unplug

    probe close
    wait $window || fail "$bits-bit: the window ended with status $?"
done

[ "$failures" = 0 ] || { echo "$failures checks failed"; exit 1; }
echo "all checks passed"
