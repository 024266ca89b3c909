#!/bin/sh
# Installs what is missing, builds the demo (the updater over a simulated device, with the
# device's control window) and starts it. Options go to the demo: --unplugged starts it with
# no device on the bus.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j2 --target tarvex-updater-demo
exec "$root/build/sim/demo/tarvex-updater-demo" "$@"
