#!/bin/sh
# Installs what is missing, builds the updater and starts it.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j2 --target tarvex-updater
exec "$root/build/ui/qt/tarvex-updater" "$@"
