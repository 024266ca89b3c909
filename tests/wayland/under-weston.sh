#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a program under a headless Wayland compositor of its own (weston's headless backend)
# with QT_QPA_PLATFORM=wayland, and exits with its status. Exits 77, with the reason, where
# weston or Qt's Wayland platform is not installed or the compositor cannot start here.
#   under-weston.sh PROGRAM [args...]
set -u
command -v weston >/dev/null || { echo "weston is not installed; skipped"; exit 77; }
plugin_dirs=$(ls -d /usr/lib/*/qt6/plugins/platforms 2>/dev/null || true)
found_plugin=""
for d in $plugin_dirs; do [ -f "$d/libqwayland-generic.so" ] && found_plugin=1; done
[ -n "$found_plugin" ] || { echo "Qt's Wayland platform (qt6-wayland) is not installed; skipped"; exit 77; }

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
socket=tarvex-wayland
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --log="$runtime/weston.log" >/dev/null 2>&1 &
compositor=$!
trap 'kill "$compositor" 2>/dev/null; wait "$compositor" 2>/dev/null; rm -rf "$runtime"' EXIT
tries=0
while [ ! -S "$runtime/$socket" ]; do
    if ! kill -0 "$compositor" 2>/dev/null || [ "$tries" -ge 100 ]; then
        echo "weston's headless compositor could not start here; skipped:"
        cat "$runtime/weston.log" 2>/dev/null | tail -n 5
        exit 77
    fi
    tries=$((tries + 1))
    sleep 0.1
done
echo "weston headless on $socket"
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"
