#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the programs in build/ and makes the Debian package there
# with CPack: build/tarvex-updater_1.23_<arch>.deb.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh" deb
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$root/build" -j2
cpack -G DEB --config "$root/build/CPackConfig.cmake" -B "$root/build"
