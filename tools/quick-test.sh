#!/bin/sh
# SPDX-License-Identifier: MIT
# The quick loop for a change: rebuilds in build-quick/ what the change touched and runs the
# tests that need no kernel guest, no Wine and no sanitizer build: the core's, the simulated
# device's, both front ends' on Linux and the package's. About a minute after a change to one
# source file. It is no substitute for the README's test command, which CI runs: that one also
# runs the sanitizer builds, the kernel guest and the Windows programs under Wine.
# usage: tools/quick-test.sh [CTEST_ARG]...   (e.g. -R Update to run only the matching tests)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-quick"
jobs="${TARVEX_JOBS:-2}"
"$root/tools/setup-deps.sh" test
. "$root/tools/test-cache.sh"
if command -v ccache >/dev/null; then
    CCACHE_DIR=$(test_cache_dir ccache) CCACHE_BASEDIR=$root
    export CCACHE_DIR CCACHE_BASEDIR
    launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# The guest's tests are not built at all; the Windows ones are left out by their label.
# shellcheck disable=SC2086
[ -f "$dir/build.ninja" ] || cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTARVEX_WERROR=ON -DTARVEX_KERNEL_TEST=OFF ${launcher:-}
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" -j"$jobs" --output-on-failure -LE windows "$@"
