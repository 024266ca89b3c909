#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a Wine test of the i686 programs where 32-bit programs run: on this machine when its
# kernel runs them, otherwise in the kernel test's guest on this machine's own root
# (run-in-guest.sh), whose kernel does. There the Windows build and the test's own folder are
# writable, and the Wine prefix, whose 32-bit half only a kernel that runs 32-bit programs can
# set up, is made once and kept in the test cache as a small archive (guest-prefix.sh).
# usage: where-32bit-runs.sh KERNEL_CACHE WORK_DIR WINDOWS_BUILD_DIR -- SCRIPT [ARG]...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kernel_cache=$1 work=$2 build=$3
shift 3
[ "${1:-}" = -- ] && shift
loader=$(command -v wine || echo /usr/lib/wine/wine)
if [ -x "$loader" ] && "$loader" --version >/dev/null 2>&1; then
    exec "$@"
fi
[ -x "$loader" ] || { echo "Wine's 32-bit part (wine32:i386) is not installed; skipped"; exit 77; }
[ -d "$build" ] || { echo "$build is not built (tools/build-windows.sh builds it); skipped"; exit 77; }
echo "this kernel does not run 32-bit programs: running $(basename "$1") in the kernel test's guest"
. "$here/../../tools/test-cache.sh"
prefixes=$(test_cache_dir wine-prefix)
exec bash "$here/../kernel/run-in-guest.sh" --cache "$kernel_cache" --work "$work" \
    --share "$(dirname "$build")" --share "$PWD" --share "$prefixes" --timeout 1500 -- \
    bash "$here/guest-prefix.sh" "$prefixes" "$@"
