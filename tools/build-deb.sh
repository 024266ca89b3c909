#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the programs in build/ and makes the Debian package there
# with CPack: build/tarvex-updater_<version>_<arch>.deb (cmake/Versions.cmake), its file times
# the commit's (tools/build-release.sh builds a whole release).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh" deb
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$root/build" -j2
umask 022 # the package's members' modes, so that every build gives the same bytes
cpack -G DEB --config "$root/build/CPackConfig.cmake" -B "$root/build"
