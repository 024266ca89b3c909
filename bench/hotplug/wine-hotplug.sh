#!/bin/bash
# SPDX-License-Identifier: MIT
# The Windows port's hot-plug benchmark: in the kernel test's guest on this machine's root
# (run-in-guest.sh, with the Wine prefix of guest-prefix.sh), the x86_64 monitor under Wine
# with its HID bus following the udev daemon, against uhid devices created and destroyed CYCLES
# times (10 by default), with the port's device notifications and without. Prints the
# tarvex-wine-hotplug-bench's figures; checks no time.
# usage: wine-hotplug.sh WINDOWS_BUILD_DIR BENCH_PROGRAM KERNEL_CACHE WORK_DIR [CYCLES]
# Exit codes: 0 every cycle measured, 1 not, 77 skipped (the Windows builds, Wine, qemu or the
# kernel missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows=$1 bench=$2 cycles=${5:-10}
monitor_times="$windows/x86_64/bench/hotplug/tarvex-monitor-times.exe"

if [ -z "${TARVEX_WINE_PREFIX:-}" ]; then
    [ -f "$monitor_times" ] && [ -d "$windows/i686" ] ||
        { echo "SKIPPED: $windows is not built (tools/build-windows.sh)"; exit 77; }
    [ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wine ] ||
        { echo "SKIPPED: Wine with its 32-bit part is not installed"; exit 77; }
    # The prefix is the one the i686 Wine tests and the window's checks share.
    . "$here/../../tools/test-cache.sh"
    prefixes=$(test_cache_dir wine-prefix)
    exec bash "$here/../../tests/kernel/run-in-guest.sh" --cache "$3" --work "$4" \
        --share "$windows" --share "$prefixes" --timeout 2400 -- \
        bash "$here/../../tests/windows/guest-prefix.sh" "$prefixes" \
        bash "$0" "$windows" "$bench" "$3" "$4" "$cycles"
fi
. "$here/../../tools/xvfb-session.sh"
. "$here/../../tests/kernel/wine/follow-udev.sh"

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX=$TARVEX_WINE_PREFIX WINEDEBUG=-all
trap '"$WINESERVER" -k 2>/dev/null || true; xvfb_session_stop' EXIT
# The port's notifications come to a message-only window: a display, as users have.
xvfb_session_start 1024x768x24
wine_follows_udev "$WINE64" "$WINESERVER"
"$bench" --cycles "$cycles" "$WINE64" "$monitor_times"
